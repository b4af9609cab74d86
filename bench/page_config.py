"""The configuration a corpus page is supplied in, shared by the benchmark scripts."""


def config_json(html: bytes) -> bytes:
    """The page bytes as they are (the configuration reader replaces invalid UTF-8), with
    only what JSON requires escaped."""
    out = bytearray(b'{"html": "')
    for b in html:
        if b == 0x22: out += b'\\"'
        elif b == 0x5C: out += b'\\\\'
        elif b < 0x20: out += b'\\u%04x' % b
        else: out.append(b)
    out += b'"}'
    return bytes(out)
