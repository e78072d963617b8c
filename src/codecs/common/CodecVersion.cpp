/*
 * Parses a version record and copies three of its fields out, answering the build as well.
 */
#include "codecs/common/CodecVersion.h"

#include "oxel/ComponentVersionRecord.h"

int codecVersionFromRecord(const char* record, int& major, int& minor, int& build) {
  const ComponentVersion version = ComponentVersionRecord(record).parse();
  major = version.major;
  minor = version.minor;
  build = version.build;
  return build;
}
