#!/usr/bin/env python3
"""Writes the main window's pictures as SVG and renders them to PNG (1x and @2x).

Run after changing a picture: python3 zeichne.py (needs rsvg-convert from librsvg2-bin).
The PNG files are committed; the build only embeds them.
"""
import os
import subprocess

HIER = os.path.dirname(os.path.abspath(__file__))
FONT = "DejaVu Sans, Verdana, sans-serif"
BLAU, NAVY, TEXT, RAND, HELL = "#2c6fad", "#1e3a5f", "#1f2d3d", "#c9d4e0", "#f4f7fb"

ZAHN = ("M30 15 C18 15 12 26 14 40 C16 52 22 58 24 70 C26 82 28 92 34 92 C40 92 41 80 44 70 "
        "C46 63 48 60 50 60 C52 60 54 63 56 70 C59 80 60 92 66 92 C72 92 74 82 76 70 "
        "C78 58 84 52 86 40 C88 26 82 15 70 15 C62 15 58 20 50 20 C42 20 38 15 30 15 Z")

PUNKTE = ["Mundöffnung asymmetrisch", "Mundöffnung eingeschränkt", "Gelenkgeräusche",
          "Okklusale Geräusche", "Muskelpalpation", "Exzentrik traumatisch"]


def svg(w, h, inhalt):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">{inhalt}</svg>')


def kurzbefund():
    # Six rows; the window lays hot spots (350 x 39 px from x 12) and check boxes (36 x 36
    # px centred on x 468) over them. Row i starts at y 52 + 48 i and is 44 px high.
    s = ('<defs><linearGradient id="k" x1="0" y1="0" x2="0" y2="1">'
         f'<stop offset="0" stop-color="{BLAU}"/><stop offset="1" stop-color="#1e4f80"/>'
         '</linearGradient></defs>'
         f'<rect x="0.5" y="0.5" width="519" height="351" rx="8" fill="#fff" stroke="{RAND}"/>'
         '<path d="M0.5 8.5 a8 8 0 0 1 8 -8 h503 a8 8 0 0 1 8 8 v39.5 h-519z" fill="url(#k)"/>'
         f'<text x="20" y="30" font-family="{FONT}" font-size="15" font-weight="bold" '
         'fill="#fff">CMD-Kurzbefund</text>'
         f'<text x="468" y="30" text-anchor="middle" font-family="{FONT}" font-size="11" '
         'fill="#dfeaf5">vorhanden</text>')
    for i, text in enumerate(PUNKTE):
        y = 52 + 48 * i
        farbe = HELL if i % 2 == 0 else "#ffffff"
        s += (f'<rect x="6" y="{y}" width="508" height="44" rx="6" fill="{farbe}"/>'
              f'<circle cx="32" cy="{y + 22}" r="13" fill="{BLAU}"/>'
              f'<text x="32" y="{y + 27}" text-anchor="middle" font-family="{FONT}" '
              f'font-size="13" font-weight="bold" fill="#fff">{i + 1}</text>'
              f'<text x="56" y="{y + 27}" font-family="{FONT}" font-size="14" '
              f'fill="{TEXT}">{text}</text>'
              f'<circle cx="346" cy="{y + 22}" r="8" fill="none" stroke="#9fb3c8" '
              'stroke-width="1.5"/>'
              f'<text x="346" y="{y + 26}" text-anchor="middle" font-family="{FONT}" '
              f'font-size="11" font-weight="bold" fill="#7f97b0">?</text>'
              f'<line x1="420" y1="{y + 8}" x2="420" y2="{y + 36}" stroke="{RAND}"/>')
    return svg(520, 352, s)


def kaestchen(an, ueber=False):
    rand = BLAU if (an or ueber) else "#8fa3b8"
    fuellung = BLAU if an else "#ffffff"
    s = (f'<rect x="3" y="3" width="30" height="30" rx="7" fill="{fuellung}" stroke="{rand}" '
         'stroke-width="2"/>')
    if ueber and not an:
        s += f'<rect x="6" y="6" width="24" height="24" rx="5" fill="#e8f0f8"/>'
    if an:
        s += ('<path d="M10 18.5 L15.5 24 L26 12.5" fill="none" stroke="#fff" '
              'stroke-width="3.6" stroke-linecap="round" stroke-linejoin="round"/>')
    return svg(36, 36, s)


def urteil(form, hell, dunkel, zeichen):
    s = (f'<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
         f'<stop offset="0" stop-color="{hell}"/><stop offset="1" stop-color="{dunkel}"/>'
         '</linearGradient></defs>'
         '<ellipse cx="64" cy="118" rx="40" ry="6" fill="#000" opacity="0.12"/>')
    if form == "kreis":
        s += '<circle cx="64" cy="60" r="54" fill="url(#g)"/>'
    elif form == "dreieck":
        s += ('<path d="M64 8 C69 8 72 11 75 16 L120 96 C124 104 119 112 110 112 L18 112 '
              'C9 112 4 104 8 96 L53 16 C56 11 59 8 64 8 Z" fill="url(#g)"/>')
    else:
        s += ('<path d="M42 6 H86 L118 38 V82 L86 114 H42 L10 82 V38 Z" fill="url(#g)"/>')
    s += zeichen
    return svg(128, 128, s)


HAKEN = ('<path d="M38 62 L56 80 L92 42" fill="none" stroke="#fff" stroke-width="12" '
         'stroke-linecap="round" stroke-linejoin="round"/>')
AUSRUF = ('<rect x="58" y="38" width="12" height="42" rx="6" fill="#fff"/>'
          '<circle cx="64" cy="96" r="7" fill="#fff"/>')
DOPPEL = ('<rect x="44" y="28" width="13" height="50" rx="6.5" fill="#fff"/>'
          '<circle cx="50.5" cy="93" r="7.5" fill="#fff"/>'
          '<rect x="71" y="28" width="13" height="50" rx="6.5" fill="#fff"/>'
          '<circle cx="77.5" cy="93" r="7.5" fill="#fff"/>')

KACHEL = ('<rect x="2" y="2" width="60" height="60" rx="14" fill="#ffffff" fill-opacity="0.14" '
          'stroke="#ffffff" stroke-opacity="0.35"/>')
W = 'fill="none" stroke="#fff" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"'


def seite(nr):
    if nr == 1:  # patient card
        z = (f'<circle cx="32" cy="24" r="8" {W}/>'
             f'<path d="M17 46 C17 37 24 33 32 33 C40 33 47 37 47 46" {W}/>')
    elif nr == 2:  # clipboard with ticks
        z = (f'<rect x="18" y="14" width="28" height="38" rx="4" {W}/>'
             '<rect x="25" y="10" width="14" height="8" rx="3" fill="#fff"/>'
             f'<path d="M23 28 l3 3 l5 -6 M23 40 l3 3 l5 -6 M35 29 h6 M35 41 h6" {W}/>')
    elif nr == 3:  # note sheet and pen
        z = (f'<path d="M18 12 h20 l8 8 v32 h-28 z" {W}/>'
             f'<path d="M24 28 h16 M24 35 h16 M24 42 h10" {W}/>'
             '<path d="M44 46 l10 -10 l4 4 l-10 10 l-5 1 z" fill="#fff"/>')
    else:  # help
        z = (f'<circle cx="32" cy="32" r="17" {W}/>'
             f'<path d="M26 27 C26 22 30 20 33 20 C37 20 39 23 39 26 C39 31 32 31 32 37" {W}/>'
             '<circle cx="32" cy="43" r="2.4" fill="#fff"/>')
    return svg(64, 64, KACHEL + z)


def zahnbild():
    s = ('<defs><radialGradient id="h" cx="0.5" cy="0.45" r="0.55">'
         '<stop offset="0" stop-color="#e3eef9"/><stop offset="1" stop-color="#f4f8fc"/>'
         '</radialGradient><linearGradient id="z" x1="0" y1="0" x2="1" y2="1">'
         '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#d9e6f2"/>'
         '</linearGradient></defs>'
         '<circle cx="110" cy="110" r="106" fill="url(#h)"/>'
         f'<g transform="translate(35 30) scale(1.5)"><path d="{ZAHN}" fill="url(#z)" '
         f'stroke="{BLAU}" stroke-width="2.4" stroke-linejoin="round"/>'
         '<path d="M30 28 C34 24 40 25 43 28" fill="none" stroke="#9fc0e0" stroke-width="2.2" '
         'stroke-linecap="round"/></g>')
    return svg(220, 220, s)


def marke(w, h, farbe, schrift):
    s = (f'<g transform="translate(2 {(h - 32) / 2}) scale(0.32)"><path d="{ZAHN}" '
         f'fill="none" stroke="{farbe}" stroke-width="7" stroke-linejoin="round"/></g>')
    if schrift:
        s += (f'<text x="38" y="{h / 2 + 1}" font-family="{FONT}" font-size="14" '
              f'font-weight="bold" fill="{farbe}">Morvask</text>'
              f'<text x="38" y="{h / 2 + 15}" font-family="{FONT}" font-size="10.5" '
              f'fill="{farbe}" fill-opacity="0.8">Trelvano</text>')
    return svg(w, h, s)


def pfeil():
    return svg(12, 8, '<path d="M2 2 L6 6 L10 2" fill="none" stroke="#4a5a6c" stroke-width="1.8" '
                      'stroke-linecap="round" stroke-linejoin="round"/>')


def seitenmarke():
    s = (f'<g transform="translate(8 4) scale(0.30)"><path d="{ZAHN}" fill="none" '
         'stroke="#ffffff" stroke-width="7" stroke-linejoin="round"/></g>'
         f'<text x="40" y="20" font-family="{FONT}" font-size="12" font-weight="bold" '
         'fill="#ffffff">Morvask</text>'
         f'<text x="40" y="33" font-family="{FONT}" font-size="9.5" fill="#ffffff" '
         'fill-opacity="0.8">Trelvano</text>')
    return svg(104, 40, s)


BILDER = {
    "kurzbefund": kurzbefund(),
    "kaestchen_aus": kaestchen(False),
    "kaestchen_aus_ueber": kaestchen(False, True),
    "kaestchen_an": kaestchen(True),
    "urteil_unwahrscheinlich": urteil("kreis", "#46c27a", "#22884a", HAKEN),
    "urteil_wahrscheinlich": urteil("dreieck", "#f7c144", "#e38d0c", AUSRUF),
    "urteil_sehr_wahrscheinlich": urteil("achteck", "#e85a5a", "#b3272b", DOPPEL),
    "seite_patient": seite(1),
    "seite_kurzbefund": seite(2),
    "seite_notizen": seite(3),
    "seite_anleitung": seite(4),
    "dekor_zahn": zahnbild(),
    "marke": marke(130, 40, NAVY, True),
    "marke_seite": seitenmarke(),
    "pfeil_unten": pfeil(),
}

for name, inhalt in BILDER.items():
    quelle = os.path.join(HIER, "svg", name + ".svg")
    os.makedirs(os.path.dirname(quelle), exist_ok=True)
    with open(quelle, "w", encoding="utf-8") as f:
        f.write(inhalt)
    for faktor, endung in ((1, ""), (2, "@2x")):
        subprocess.run(["rsvg-convert", "-z", str(faktor), "-o",
                        os.path.join(HIER, name + endung + ".png"), quelle], check=True)

with open(os.path.join(HIER, "..", "bilder.qrc"), "w", encoding="utf-8") as f:
    f.write('<RCC>\n  <qresource prefix="/bilder">\n')
    for name in BILDER:
        for endung in ("", "@2x"):
            f.write(f'    <file alias="{name}{endung}.png">bilder/{name}{endung}.png</file>\n')
    f.write("  </qresource>\n</RCC>\n")
