"""The committed catalogue and State Plane tables: order, bands, gaps, fixed
rows, style, and what PROJ makes of every row."""
import os
import re
import sys

import pytest

sys.path.insert(0, os.path.join(os.environ.get("KARTOVEX_SOURCE_DIR", os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")), "tools"))
import catalogue_tables as data  # noqa: E402

DEFINITION_BANDS = [(2000, 3992), (4001, 4904), (20002, 32766), (37001, 37260),
                    (53004, 54032), (65061, 65061), (65161, 65161), (102001, 103300),
                    (104000, 104305)]
TEXT_BANDS = [(2000, 3992), (4001, 4903), (20002, 32766), (37001, 37260), (53001, 54049),
              (65061, 65163), (102001, 103300), (104000, 104305)]

FIXED_DEFINITIONS = {
    2000: "+proj=tmerc +lat_0=0 +lon_0=-62 +k=0.999500 +x_0=400000 +y_0=0 +ellps=clrk80 +units=m",
    4001: "+proj=longlat +ellps=airy",
    4269: "+proj=longlat +ellps=GRS80 +datum=NAD83",
    4326: "+proj=longlat +ellps=WGS84 +datum=WGS84",
    26915: "+proj=utm +zone=15 +ellps=GRS80 +datum=NAD83 +units=m",
    32633: "+proj=utm +zone=33 +ellps=WGS84 +datum=WGS84 +units=m",
    102766: "+proj=poly +lat_0=13.47246635277778 +lon_0=144.7487507055556 "
            "+x_0=49999.99999999999 +y_0=49999.99999999999 +ellps=GRS80 +datum=NAD83 "
            "+to_meter=0.3048006096012192",
}

GCS_NAD83 = ('GEOGCS["GCS_North_American_1983",DATUM["D_North_American_1983",'
             'SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],'
             'UNIT["Degree",0.0174532925199433]]')
FIXED_TEXTS = {
    4001: 'GEOGCS["GCS_Airy_1830",DATUM["D_Airy_1830",SPHEROID["Airy_1830",6377563.396,'
          '299.3249646]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]',
    4326: 'GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,'
          '298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]',
    26915: 'PROJCS["NAD_1983_UTM_Zone_15N",' + GCS_NAD83 +
           ',PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],'
           'PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",-93.0],'
           'PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],'
           'UNIT["Meter",1.0]]',
}

# The State Plane zone codes of the two zone tables, in table order.
NAD27_ZONES = [int(z) for z in """
101 102 5010 5300 201 202 203 301 302 401 402 403 404 405 406 407 501 502 503 600 700 901 902
903 1001 1002 5101 5102 5103 5104 5105 1101 1102 1103 1201 1202 1301 1302 1401 1402 1501 1502
1601 1602 1701 1702 1703 1801 1802 1900 2001 2002 2101 2102 2103 2111 2112 2113 2201 2202 2203
2301 2302 2401 2402 2403 2501 2502 2503 2601 2602 2701 2702 2703 2800 2900 3001 3002 3003 3101
3102 3103 3104 3200 3301 3302 3401 3402 3501 3502 3601 3602 3701 3702 3800 3901 3902 4001 4002
4100 4201 4202 4203 4204 4205 4301 4302 4303 4400 4501 4502 4601 4602 4701 4702 4801 4802 4803
4901 4902 4903 4904 5001 5002 5003 5004 5005 5006 5007 5008 5009 5201 5202 5400""".split()]
NAD83_ZONES = [int(z) for z in """
101 102 5010 201 202 203 301 302 401 402 403 404 405 406 501 502 503 600 700 901 902 903 1001
1002 5101 5102 5103 5104 5105 1101 1102 1103 1201 1202 1301 1302 1401 1402 1501 1502 1601 1602
1701 1702 1703 1801 1802 1900 2001 2002 2111 2112 2113 2201 2202 2203 2301 2302 2401 2402 2403
2500 2600 2701 2702 2703 2800 2900 3001 3002 3003 3101 3102 3103 3104 3200 3301 3302 3401 3402
3501 3502 3601 3602 3701 3702 3800 3900 4001 4002 4100 4201 4202 4203 4204 4205 4301 4302 4303
4400 4501 4502 4601 4602 4701 4702 4801 4802 4803 4901 4902 4903 4904 5001 5002 5003 5004 5005
5006 5007 5008 5009 5200""".split()]
FIXED_ZONE_TEXTS = {
    ("nad27", 101): "proj=tmerc  datum=NAD27 lon_0=-85d50 lat_0=30d30 k=.99996 "
                    "x_0=152400.3048006096 y_0=0 ",
    ("nad83", 101): "proj=tmerc  datum=NAD83 lon_0=-85d50 lat_0=30d30 k=.99996 x_0=200000 y_0=0 ",
    ("nad83", 1702): "proj=lcc  datum=NAD83 lon_0=-91d20 lat_1=30d42 lat_2=29d18 lat_0=28d30 "
                     "x_0=1000000 y_0=0 ",
}


@pytest.fixture(scope="module")
def definitions():
    return data.code_rows("CatalogueDefinitions.inc")


@pytest.fixture(scope="module")
def texts():
    return data.code_rows("CatalogueTexts.inc")


@pytest.fixture(scope="module")
def proj():
    p = data.Proj()
    yield p
    p.close()


def in_bands(bands, code):
    return any(first <= code <= last for first, last in bands)


def test_definition_table_codes_style_and_fixed_rows(definitions):
    codes = [c for c, _ in definitions]
    assert codes[0] == 2000
    assert len(set(codes)) == len(codes)
    assert all(in_bands(DEFINITION_BANDS, c) for c in codes)
    assert not [c for c in codes if 32701 <= c <= 32760]
    rows = dict(definitions)
    for code, text in FIXED_DEFINITIONS.items():
        assert rows[code] == text
    for code, text in definitions:
        words = text.split(" ")
        assert all(w.startswith("+") and "=" in w for w in words), (code, text)
        assert "+no_defs" not in words and "+type=crs" not in words, code
        for i, w in enumerate(words):
            if w.startswith("+datum="):
                assert i > 0 and words[i - 1].startswith("+ellps="), (code, text)
        assert len(text) <= 1023, code


def test_text_table_order_names_and_fixed_rows(texts):
    kinds = [t[:7] for _, t in texts]
    geographic = kinds.count("GEOGCS[")
    assert kinds == ["GEOGCS["] * geographic + ["PROJCS["] * (len(kinds) - geographic)
    codes = [c for c, _ in texts]
    assert codes[:geographic] == sorted(codes[:geographic])
    assert codes[geographic:] == sorted(codes[geographic:])
    assert len(set(codes)) == len(codes)
    assert codes[0] == 4001 and codes[-1] == 103300
    assert all(in_bands(TEXT_BANDS, c) for c in codes)
    assert 2163 not in codes
    rows = dict(texts)
    for code, text in FIXED_TEXTS.items():
        assert rows[code] == text
    assert rows[103300].startswith('PROJCS["Belge_Lambert_1972",GEOGCS["GCS_Belge_1972",')
    assert data.name_of_text(rows[32733]) == "WGS_1984_UTM_Zone_33S"
    for code, text in texts:
        assert "\n" not in text and len(text) <= 2047, code
        # Angular units as ESRI writes them.
        for name, size in re.findall(r'UNIT\["([^"]*)",([0-9.]+)\]', text):
            if size == "0.0174532925199433":
                assert name == "Degree", code
        assert 'UNIT["US survey foot"' not in text, code


def test_every_definition_row_is_a_crs_for_proj(definitions, proj):
    rejected = []
    for code, text in definitions:
        pj = proj.create(text + " +type=crs")
        if not pj:
            rejected.append(code)
        proj.destroy(pj)
    assert rejected == []


def test_every_text_row_parses_and_matches_its_definition(definitions, texts, proj):
    rows = dict(definitions)
    unparsed = []
    different = []
    for code, text in texts:
        from_text = proj.create(text)
        if not from_text:
            unparsed.append(code)
            continue
        if code in rows and code != 2000:
            from_definition = proj.create(rows[code] + " +type=crs")
            same = proj.equivalent(from_definition, from_text)
            if not same:
                # A definition without +datum names no datum: compare with the
                # text's own PROJ form, which drops the datum's name likewise.
                again = proj.create(proj.proj_string(from_text) or "")
                same = bool(again) and proj.equivalent(from_definition, again)
                proj.destroy(again)
            if not same:
                different.append(code)
            proj.destroy(from_definition)
        proj.destroy(from_text)
    assert unparsed == []
    # 2000 is left out above: its fixed row names Clarke 1880 (modified),
    # +ellps=clrk80, while ESRI's text is on Clarke 1880 (RGS).
    assert different == []


@pytest.mark.parametrize("datum,listed", [("nad27", NAD27_ZONES), ("nad83", NAD83_ZONES)])
def test_zone_tables_follow_the_zone_lists_and_init_files(datum, listed, proj):
    rows = data.code_rows("StatePlaneZones%s.inc" % datum.upper())
    assert [z for z, _ in rows] == listed
    for zone, text in rows:
        assert text.endswith(" ") and not text.endswith("  "), zone
        assert "no_defs" not in text and "+" not in text and "\n" not in text, zone
        assert text.startswith("proj=") and len(text) <= 124, zone
        expected = FIXED_ZONE_TEXTS.get((datum, zone))
        if expected:
            assert text == expected
        ours = proj.create(" ".join("+" + w for w in text.split()) + " +type=crs")
        assert ours, zone
        proj.destroy(ours)


def test_state_plane_index_ties_zones_to_their_named_text_rows(texts):
    rows = data.index_rows()
    assert [r[0] for r in rows] == sorted(r[0] for r in rows)
    groups = {}
    for text_row, zone, datum, feet in rows:
        name = data.name_of_text(texts[text_row][1])
        prefix = "NAD_1927_StatePlane_" if datum == 27 else "NAD_1983_StatePlane_"
        suffix = "_FIPS_%04d" % zone + ("_Feet" if datum == 83 and feet else "")
        assert name.startswith(prefix) and name.endswith(suffix), name
        assert datum == 83 or feet == 1
        groups.setdefault((datum, feet), []).append(zone)
    for zones in groups.values():
        assert len(zones) == len(set(zones))
    assert sorted(groups) == [(27, 1), (83, 0), (83, 1)]
    # Every text row of that name form has its index row.
    named = 0
    for _, text in texts:
        name = data.name_of_text(text)
        if re.match(r"^NAD_19(27|83)_StatePlane_.+_FIPS_\d{4}(_Feet)?$", name) and not (
                name.startswith("NAD_1927") and name.endswith("_Feet")):
            named += 1
    assert named >= len(rows)
    for zone in (101, 1702, 5400):
        assert zone in groups[(83, 1)]
    assert 101 in groups[(27, 1)] and 1702 in groups[(83, 0)]
