// Builds the stand-alone read-view page (ui/dev/read-view.html) into build/read-view.
import { devPageConfig } from "./devPageConfig";

export default devPageConfig("read-view");
