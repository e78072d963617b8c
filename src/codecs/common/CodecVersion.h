#pragma once

// Fields 3, 4 and 5 (major, minor, build) of a codec's version record, as
// ImageFormatCodec::getVersion answers them; returns the build.
int codecVersionFromRecord(const char* record, int& major, int& minor, int& build);
