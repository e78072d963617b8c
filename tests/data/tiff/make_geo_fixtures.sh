#!/usr/bin/env bash
# Makes the GeoTIFF fixtures. Run by hand; the output is committed.
#   gdal_*     gdal_translate -a_srs -a_ullr, and python3-gdal SetGeoTransform
#              (a rotated transformation; a positive y step, y-flipped)
#   own_geo_*  geo_fixture_tools.py, tag by tag, for what GDAL does not write
#              (negative pixel-scale y, codes without units, codes missing
#              from the built-in tables, GTRasterType 3, damaged keys)
# Needs: gdal-bin, python3-gdal, python3-pil (for pil_gray8.tif, made by make_fixtures.sh).
set -euo pipefail
cd "$(dirname "$0")"
py=/usr/bin/python3
rm -f gdal_*.tif own_geo_*.tif bad_geo_*.tif

gdal_translate -q -a_srs EPSG:26917 -a_ullr 500000 4500000 500200 4499800 pil_gray8.tif gdal_utm17.tif
gdal_translate -q -a_srs EPSG:32633 -a_ullr 300000 5000000 300040 4999980 pil_gray8.tif gdal_utm33.tif
gdal_translate -q -a_srs EPSG:4326 -a_ullr -80 40 -79.8 39.9 pil_gray8.tif gdal_wgs84.tif
$py - <<'PY'
import math
from osgeo import gdal, osr
drv = gdal.GetDriverByName('GTiff')
srs = osr.SpatialReference()
srs.ImportFromEPSG(26917)
def make(name, transform):
    ds = drv.Create(name, 20, 10, 1, gdal.GDT_Byte)
    ds.SetGeoTransform(transform)
    ds.SetProjection(srs.ExportToWkt())
    ds.GetRasterBand(1).Fill(9)
    ds = None
a = 0.5
make('gdal_rotated.tif', [1000, 2 * math.cos(a), 2 * math.sin(a), 5000, 2 * math.sin(a), -2 * math.cos(a)])
make('gdal_yflip.tif', [1000, 2, 0, 5000, 0, 2])
PY
rm -f ./*.aux.xml
$py geo_fixture_tools.py
