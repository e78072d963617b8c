"""Writes the GeoTIFF fixtures GDAL does not write, tag by tag (through
tiff_fixture_tools.write). Usage: geo_fixture_tools.py (writes own_geo_*)."""
import tiff_fixture_tools as t

DOUBLE, SHORT = t.DOUBLE, t.SHORT


def keys(*pairs):
    """A GeoKeyDirectory of SHORT keys: (key, value) pairs, sorted."""
    pairs = sorted(pairs)
    out = [1, 1, 0, len(pairs)]
    for key, value in pairs:
        out += [key, 0, 1, value]
    return out


def geo(name, width, height, scale=None, tie=None, matrix=None, geokeys=None, big=False):
    extra = {}
    if scale is not None:
        extra[33550] = (DOUBLE, scale)
    if tie is not None:
        extra[33922] = (DOUBLE, tie)
    if matrix is not None:
        extra[34264] = (DOUBLE, matrix)
    if geokeys is not None:
        extra[34735] = (SHORT, geokeys)
    ifd = t.base(width, height, extra=extra)
    t.write(name, [dict(ifd, strips=[t.ramp(width * height)])], big_endian=big)


PROJECTED, GEOGRAPHIC = 1, 2
MODEL, RASTER, GEOGTYPE, ANGULAR, PCS, LINEAR = 1024, 1025, 2048, 2054, 3072, 3076

geo('own_geo_scale_tie.tif', 10, 100, scale=[2, 2, 0], tie=[0, 0, 0, 1000, 5000, 0],
    geokeys=keys((MODEL, PROJECTED), (RASTER, 1), (PCS, 26917)))
geo('own_geo_neg_y.tif', 10, 100, scale=[2, -2, 0], tie=[0, 0, 0, 1000, 5000, 0],
    geokeys=keys((MODEL, PROJECTED), (RASTER, 1), (PCS, 26917), (LINEAR, 9001)))
geo('own_geo_neg_x.tif', 10, 100, scale=[-2, 2, 0], tie=[0, 0, 0, 1000, 5000, 0],
    geokeys=keys((MODEL, PROJECTED), (RASTER, 2), (PCS, 26917)))
geo('own_geo_neg_xy.tif', 10, 100, scale=[-2, -2, 0], tie=[0, 0, 0, 1000, 5000, 0],
    geokeys=keys((MODEL, PROJECTED), (PCS, 26917)))
geo('own_geo_2000_nounits.tif', 10, 10, scale=[1, 1, 0], tie=[0, 0, 0, 0, 0, 0],
    geokeys=keys((MODEL, PROJECTED), (PCS, 2000)), big=True)
geo('own_geo_2222_nounits.tif', 10, 10, scale=[1, 1, 0], tie=[0, 0, 0, 0, 0, 0],
    geokeys=keys((MODEL, PROJECTED), (PCS, 2222)))
geo('own_geo_missing_pcs.tif', 10, 10, scale=[1, 1, 0], tie=[0, 0, 0, 0, 0, 0],
    geokeys=keys((MODEL, PROJECTED), (PCS, 3999)))
geo('own_geo_4326_bare.tif', 10, 10, scale=[0.5, 0.5, 0], tie=[0, 0, 0, -80, 40, 0],
    geokeys=keys((MODEL, GEOGRAPHIC), (GEOGTYPE, 4326)))
geo('own_geo_missing_gcs.tif', 10, 10, scale=[0.5, 0.5, 0], tie=[0, 0, 0, -80, 40, 0],
    geokeys=keys((MODEL, GEOGRAPHIC), (GEOGTYPE, 4999)))
geo('own_geo_raster3.tif', 10, 10, scale=[1, 1, 0], tie=[0, 0, 0, 0, 0, 0],
    geokeys=keys((MODEL, PROJECTED), (RASTER, 3), (PCS, 26917)))
# Hostile keys: counts running past the directory, odd tie-point and matrix counts.
geo('bad_geo_keys.tif', 10, 10, scale=[1, 1, 0], tie=[0, 0, 0, 0, 0, 0],
    geokeys=[1, 1, 0, 40, 1024, 34737, 5000, 3, 3072, 0, 1, 26917])
geo('bad_geo_counts.tif', 10, 10, scale=[1, 1], tie=[0, 0, 0, 0, 0, 0, 1],
    matrix=[1.0] * 15, geokeys=keys((MODEL, PROJECTED), (PCS, 26917)))
geo('bad_geo_nan.tif', 10, 10, scale=[float('nan'), 1e308, 0], tie=[0, 0, 0, 1e308, -1e308, 0],
    geokeys=keys((MODEL, PROJECTED), (PCS, 26917)))
