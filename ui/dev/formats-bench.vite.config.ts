// Builds the import and export benchmark page (ui/dev/formats-bench.html) into build/formats-bench.
import { devPageConfig } from "./devPageConfig";

export default devPageConfig("formats-bench");
