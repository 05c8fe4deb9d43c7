"""Writes a .docx for tests with Debian's python3-docx.

Reads JSON from standard input: {"path": ..., "paragraphs": [{"text", "style", "align", "indent_pt",
"right_indent_pt", "space_before_pt", "caps", "page_break_after"}]}. A style that the template lacks is added as a paragraph style.
"""
import json
import sys

from docx import Document
from docx.enum.style import WD_STYLE_TYPE
from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_BREAK
from docx.shared import Pt

spec = json.load(sys.stdin)
doc = Document()
names = {s.name for s in doc.styles}
for p in spec["paragraphs"]:
    style = p.get("style")
    if style and style not in names:
        doc.styles.add_style(style, WD_STYLE_TYPE.PARAGRAPH)
        names.add(style)
    para = doc.add_paragraph(style=style) if style else doc.add_paragraph()
    run = para.add_run(p.get("text", ""))
    if p.get("caps"):
        run.font.all_caps = True
    if p.get("align") == "center":
        para.alignment = WD_ALIGN_PARAGRAPH.CENTER
    elif p.get("align") == "right":
        para.alignment = WD_ALIGN_PARAGRAPH.RIGHT
    if p.get("indent_pt"):
        para.paragraph_format.left_indent = Pt(p["indent_pt"])
    if p.get("right_indent_pt"):
        para.paragraph_format.right_indent = Pt(p["right_indent_pt"])
    if p.get("space_before_pt") is not None:
        para.paragraph_format.space_before = Pt(p["space_before_pt"])
    if p.get("page_break_after"):
        para.add_run().add_break(WD_BREAK.PAGE)
        para.add_run(p["page_break_after"])
doc.save(spec["path"])
