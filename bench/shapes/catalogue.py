"""The page shapes: a short article followed by one unit repeated up to a page size.

Each shape is one unit of markup; a page of a given size is the article below followed by
as many copies of the unit as fit (the HTML itself, as the configuration carries it after
JSON decoding, stays at or below the size asked for). The plain page is the yardstick every
other shape is compared with.
"""

ARTICLE = (
    b"<!DOCTYPE html><html><head><title>Harbour works to close the old quay for a year</title>"
    b"</head><body><article><h1>Harbour works to close the old quay for a year</h1>"
    b"<p class=\"byline\">By a staff reporter</p>"
    b"<p>The old quay at the end of the harbour road will close to boats and walkers from next "
    b"month, while engineers replace the timber piles that have held it up since the last war. "
    b"The harbour board said the work could not wait another winter, after divers found that "
    b"almost a third of the piles had rotted through below the waterline.</p>"
    b"<p>Fishing boats that now land their catch at the quay will move to the new pontoons on "
    b"the east side, where the board has added two cranes and a cold store. Skippers said the "
    b"move would cost them time on every trip, but most agreed that a safe quay was worth a "
    b"year of inconvenience, and that the old one had been getting worse for a long time.</p>"
    b"<p>The footpath along the harbour wall will stay open, except for two weeks in the spring "
    b"when the cranes lift the new deck into place. Cafes near the quay, which depend on summer "
    b"visitors, asked the board to keep the noisiest work to the winter months, and the board "
    b"has agreed to do so where the tides allow it.</p>"
    b"<p>The repairs are expected to cost about four million, shared between the board, the "
    b"council and a fund for coastal towns. When they are finished the quay should last another "
    b"century, the chief engineer said, and larger boats will be able to tie up there at any "
    b"state of the tide for the first time.</p></article>"
)

PLAIN = b"<p>Plain paragraph with words, commas, and a full stop to make it read well.</p>"

# (name, unit); the table first, then the ones that held, then further shapes.
SHAPES = [
    ("plain", PLAIN),
    ("p", b"<p>x"),
    ("h2-div", b"<h2><div>"),
    ("a-div", b"<a href=x><div>"),
    ("table-tr-td", b"<table><tr><td>"),
    ("w-br", b"w<br>"),
    ("b-i", b"<b><i>"),
    ("li-div", b"<li><div>"),
    ("div", b"<div>"),
    ("li-link", b"<li><a href=\"/l\">link</a></li>"),
    ("span-class", b"<span class=\"a b c\">w</span>"),
    ("img-srcset", b"<img src=\"/i.jpg\" srcset=\"/i-1.jpg 1x, /i-2.jpg 2x\" alt=\"a\">"),
    ("div-sentence", b"<div>A sentence of a few words, with a comma.</div>"),
    ("p-4attrs", b"<p id=\"x\" class=\"c\" title=\"t\" lang=\"en\">words here.</p>"),
    # further shapes
    ("closed-div", b"<div></div>"),
    ("text-div", b"x<div>"),
    ("comment", b"<!---->"),
    ("ul-li", b"<ul><li>"),
    ("section-p", b"<section><p>"),
    ("form-input", b"<form><input>"),
    ("h3-p", b"<h3>x</h3><p>y"),
    ("pre-div", b"<pre><div>"),
    ("td-p", b"<td><p>x"),
    ("div-p-closed", b"<div><p>x</p></div>"),
    ("a-link", b"<a href=\"/l\">link</a>"),
    ("img-lazy", b"<img class=\"lazy\" data-src=\"/i.jpg\">"),
    ("share-div", b"<div class=\"share\">s</div>"),
    ("br", b"<br>"),
]

SIZES_MIB = [1, 2.5, 5, 10]
BUDGET = 10485760


def page(unit: bytes, size: int) -> bytes:
    """The article followed by copies of the unit, at most `size` bytes."""
    size = min(size, BUDGET)
    count = max(0, (size - len(ARTICLE)) // len(unit))
    return ARTICLE + unit * count


if __name__ == "__main__":
    # catalogue.py            -> the shape names, one a line
    # catalogue.py NAME BYTES -> that shape's page of at most BYTES bytes, on stdout
    import sys
    if len(sys.argv) == 1:
        print("\n".join(name for name, _ in SHAPES))
    else:
        sys.stdout.buffer.write(page(dict(SHAPES)[sys.argv[1]], int(sys.argv[2])))
