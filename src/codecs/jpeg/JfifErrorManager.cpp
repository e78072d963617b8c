/*
 * Turns libjpeg's fatal errors into a false result from runGuarded and owns the library's compress
 * and decompress structs. A fatal error reaches jfifErrorExit, which finds the manager through the
 * struct's err pointer and jumps back to the guarded call. The error manager therefore has to
 * outlive the library calls made with it.
 */
#include "codecs/jpeg/JfifErrorManager.h"

#include <cstring>


namespace {

void silentOutput(j_common_ptr) {}
void silentEmit(j_common_ptr, int) {}

// The library's fatal errors that identification reports as a damaged file:
// header fields and tables that make no sense.
constexpr int kIdentifyCorruptionCodes[] = {
    JERR_BAD_ALIGN_TYPE,    JERR_BAD_BUFFER_MODE,    JERR_BAD_COMPONENT_ID,
    JERR_BAD_HUFF_TABLE,    JERR_BAD_IN_COLORSPACE,  JERR_BAD_J_COLORSPACE,
    JERR_BAD_LENGTH,        JERR_BAD_MCU_SIZE,       JERR_BAD_SAMPLING,
    JERR_BUFFER_SIZE,       JERR_CONVERSION_NOTIMPL, JERR_EMPTY_IMAGE,
    JERR_HUFF_CLEN_OVERFLOW, JERR_HUFF_MISSING_CODE, JERR_NO_HUFF_TABLE,
    JERR_SOS_NO_SOF,        JERR_WIDTH_OVERFLOW,
};

JfifErrorManager* managerOf(j_common_ptr info) {
  // Valid because pub is the first member, so both addresses are the same.
  return reinterpret_cast<JfifErrorManager*>(info->err);
}

}  // namespace

JfifErrorManager::JfifErrorManager() {
  std::memset(&pub, 0, sizeof pub);
  jpeg_std_error(&pub);
  pub.error_exit = jfifErrorExit;
  pub.output_message = silentOutput;
  // The standard emit_message also counts warnings; with this one in place num_warnings does not
  // grow.
  pub.emit_message = silentEmit;
}

// The jump target exists only while runGuarded is on the stack, so a library call that can fail
// must not be made outside it.
void jfifErrorExit(j_common_ptr info) { std::longjmp(managerOf(info)->jump, 1); }

bool isIdentifyCorruptionCode(int messageCode) {
  for (int code : kIdentifyCorruptionCodes)
    if (code == messageCode) return true;
  return false;
}

JfifDecompressor::JfifDecompressor() {
  std::memset(&info_, 0, sizeof info_);
  std::memset(&progress_, 0, sizeof progress_);
}

JfifDecompressor::~JfifDecompressor() {
  if (created_) jpeg_destroy_decompress(&info_);
}

bool JfifDecompressor::create(JfifErrorManager& errors) {
  // A second call keeps the first error manager; the one passed now is not used.
  if (created_) return true;
  info_.err = &errors.pub;
  jpeg_decompress_struct* info = &info_;
  if (!runGuarded(errors, [info] { jpeg_create_decompress(info); })) {
    // A failed create may leave its pools; destroying is always allowed.
    jpeg_destroy_decompress(&info_);
    return false;
  }
  created_ = true;
  // The limits follow creation because jpeg_create_decompress clears the struct and sets up the
  // memory manager.
  info_.mem->max_memory_to_use = kJpegMaxMemory;
  progress_.progress_monitor = checkScans;
  info_.progress = &progress_;
  return true;
}

void JfifDecompressor::checkScans(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  // Leaves through error_exit like a library error, so the guarded call returns false. Scan 1000
  // still passes, scan 1001 does not.
  if (info->input_scan_number > kJpegMaxScans) ERREXIT(common, JERR_NOT_COMPILED);
}

JfifCompressor::JfifCompressor() { std::memset(&info_, 0, sizeof info_); }

JfifCompressor::~JfifCompressor() {
  if (created_) jpeg_destroy_compress(&info_);
}

bool JfifCompressor::create(JfifErrorManager& errors) {
  if (created_) return true;
  info_.err = &errors.pub;
  jpeg_compress_struct* info = &info_;
  if (!runGuarded(errors, [info] { jpeg_create_compress(info); })) {
    // The struct was zeroed in the constructor, so this works however far the creation got.
    jpeg_destroy_compress(&info_);
    return false;
  }
  created_ = true;
  return true;
}
