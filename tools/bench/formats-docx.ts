// Prints, as one JSON line, the bytes of a .docx of the generated 120-page script made by python3-docx.
import { generateScript } from "../../ui/layout/testing/generateScript";
import { makeDocx } from "../../ui/formats/testing/formatFixtures";

const docx = makeDocx(generateScript(120).text.split("\n").map((text) => ({ text })));
console.log(JSON.stringify({ bytes: Array.from(docx) }));
