#!/usr/bin/python3
"""Writes the page with the links that need its own address: where the
source page has the line of its address's links, an absolute og:url,
og:image (the link preview, with its size and words) and a canonical link
made from SITE_URL, the address the folder is served from. Without a
SITE_URL they are left out: link previews ignore a relative image, and a
wrong address is worse than none.

Usage (the web build runs it):
  page_links.py SOURCE_HTML OUT_HTML [SITE_URL]

SITE_URL: http:// or https://, a host, and a path (a missing final / is
added); no query, fragment, blanks, quotes or angle brackets.
"""
import os
import re
import sys

Marker = "<!-- the page's address: the build writes its links here -->\n"
Address = re.compile(r"^https?://[A-Za-z0-9.-]+(:[0-9]{1,5})?(/[A-Za-z0-9._~%!$()*+,;=:@/-]*)?$")
PreviewWords = "A frame of the intro: its logo over a checkerboard floor and a page of greetings"


def site_address(url):
    """The folder's address with its final /, or None when it is not one."""
    if not Address.match(url):
        return None
    return url if url.endswith("/") else url + "/"


def links(site):
    return (
        '<link rel="canonical" href="%s">\n' % site
        + '<meta property="og:url" content="%s">\n' % site
        + '<meta property="og:image" content="%spreview.png">\n' % site
        + '<meta property="og:image:type" content="image/png">\n'
        + '<meta property="og:image:width" content="1200">\n'
        + '<meta property="og:image:height" content="630">\n'
        + '<meta property="og:image:alt" content="%s">\n' % PreviewWords
        + '<meta name="twitter:card" content="summary_large_image">\n'
    )


def main(argv):
    if argv[1:2] == ["--help"]:
        print(__doc__.strip())
        return 0
    if len(argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    site = None
    if len(argv) == 4 and argv[3] != "":
        site = site_address(argv[3])
        if site is None:
            print("page_links: %r is not a page address (http:// or https://, a host and a path)" % argv[3], file=sys.stderr)
            return 2
    try:
        with open(argv[1], encoding="utf-8") as source:
            page = source.read()
    except OSError as error:
        print("page_links: cannot read %s: %s" % (argv[1], error.strerror), file=sys.stderr)
        return 1
    if page.count(Marker) != 1:
        print("page_links: %s has no line for the address's links" % argv[1], file=sys.stderr)
        return 1
    page = page.replace(Marker, links(site) if site else "")
    temporary = argv[2] + ".part"
    try:
        with open(temporary, "w", encoding="utf-8") as out:
            out.write(page)
        os.replace(temporary, argv[2])
    except OSError as error:
        print("page_links: cannot write %s: %s" % (argv[2], error.strerror), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
