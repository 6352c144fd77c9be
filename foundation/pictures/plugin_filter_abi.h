/* The call set of external picture and archive plug-ins: shared libraries (.so) exporting eight
 * functions with C linkage. This header is plain C so that a plug-in can be written in C or C++
 * without the engine's headers.
 *
 * Conventions:
 *   - Text is UTF-16 (char16_t, NUL-terminated). File names handed to a plug-in are host paths
 *     (e.g. u"/opt/game/data/a.png"); the engine translates its own names before calling.
 *   - Results: 0 success, -1 not supported by this plug-in, 2 unrecognised or damaged data,
 *     4 out of memory, 6 file or entry not found or unreadable.
 *   - flag & 7 is the input kind: TESSALY_INPUT_FILE (the buffer is a file name and the length the
 *     byte offset where the data starts) or TESSALY_INPUT_MEMORY (the buffer points to the data and
 *     the length is its size). For GetFile, (flag >> 8) & 7 is the output kind.
 *   - Blocks a plug-in hands out are allocated with malloc(); the engine takes them over and frees
 *     them with free().
 *   - An archive listing is an array of TESSALY_FILE_INFO_SIZE-byte records, ended by a record
 *     whose method starts with a zero byte. Records are little-endian with no padding:
 *       +0   8 bytes  method (ASCII, zero-padded; first byte 0 = end of listing)
 *       +8   u32      position (what GetFile needs to find the entry again)
 *       +12  u32      packed size
 *       +16  u32      size (bytes of the extracted entry)
 *       +20  i32      time (seconds since 1970, 0 for none)
 *       +24  200 x UTF-16LE  path (folder part with its trailing separator), zero-terminated
 *       +424 200 x UTF-16LE  name, zero-terminated
 *       +824 u32      CRC-32
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <cstdint>
using tessaly_char16 = char16_t;
extern "C" {
#else
#include <uchar.h>
typedef char16_t tessaly_char16;
#endif

#define TESSALY_FILE_INFO_SIZE 828
#define TESSALY_FILE_INFO_TEXT_UNITS 200

#define TESSALY_INPUT_FILE 0
#define TESSALY_INPUT_MEMORY 1
#define TESSALY_OUTPUT_FILE 0
#define TESSALY_OUTPUT_MEMORY 1
#define TESSALY_FLAG_IGNORE_CASE 0x80

/* What IsSupported looks at: the first bytes of the data, or an open file. */
#define TESSALY_SOURCE_MEMORY 0
#define TESSALY_SOURCE_FILE_DESCRIPTOR 1
typedef struct TessalyPluginSource {
    int32_t kind;         /* TESSALY_SOURCE_MEMORY or TESSALY_SOURCE_FILE_DESCRIPTOR */
    const uint8_t* bytes; /* memory: the first bytes of the data, zero-padded */
    uint32_t length;      /* memory: how many bytes `bytes` holds */
    int32_t fd;           /* file: a descriptor positioned at the start of the data */
} TessalyPluginSource;

/* A block handed out by a plug-in (malloc'ed; the engine frees it). */
typedef struct TessalyPluginBlock {
    void* data;
    uint32_t size;
} TessalyPluginBlock;

/* Where GetFile puts an entry: a block (output kind memory) or a host file (output kind file). */
typedef struct TessalyPluginDestination {
    TessalyPluginBlock block;
    const tessaly_char16* file_name;
} TessalyPluginDestination;

typedef struct TessalyPictureInfo {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    uint16_t x_density;
    uint16_t y_density;
    int16_t color_depth;
} TessalyPictureInfo;

/* Progress: (done, total, user value); answers 0 to continue. */
typedef int32_t (*TessalyProgressCallback)(int32_t done, int32_t total, intptr_t user);

/* info 0: version text ("00IN" picture, "00AM" archive; the third character decides), 1: name
 * and banner, 2: file pattern, 3: description. Copies at most length - 1 units and a NUL;
 * answers the info number, 0 for an unknown one. */
typedef int32_t (*TessalyGetPluginInfo)(int32_t info, tessaly_char16* buffer, int32_t length);
/* Non-zero when the plug-in reads the data. `name` is only a hint (its extension). */
typedef int32_t (*TessalyIsSupported)(const tessaly_char16* name, const TessalyPluginSource* source);
typedef int32_t (*TessalyGetPictureInfo)(const void* buffer, int64_t length, uint32_t flag,
                                         TessalyPictureInfo* info);
/* On success `info` receives the bitmap-information block (40-byte Windows bitmap header, then the
 * colour table or three channel masks) and `bits` the pixel rows. */
typedef int32_t (*TessalyGetPicture)(const void* buffer, int64_t length, uint32_t flag,
                                     TessalyPluginBlock* info, TessalyPluginBlock* bits,
                                     TessalyProgressCallback progress, intptr_t user);
typedef TessalyGetPicture TessalyGetPreview;
/* On success `listing` receives the records of every entry plus the end record. */
typedef int32_t (*TessalyGetArchiveInfo)(const void* buffer, int64_t length, uint32_t flag,
                                         TessalyPluginBlock* listing);
/* Finds one entry by name (flag 0x80: ignoring case) and writes its record. */
typedef int32_t (*TessalyGetFileInfo)(const void* buffer, int64_t length, const tessaly_char16* name,
                                      uint32_t flag, uint8_t record[TESSALY_FILE_INFO_SIZE]);
/* Input file: `source` is the archive's host path and `length` the entry's position from its
 * record. Input memory: `source` is the entry's data inside an archive in memory and `length` the
 * bytes available from there. */
typedef int32_t (*TessalyGetFile)(const void* source, int64_t length, TessalyPluginDestination* destination,
                                  uint32_t flag, TessalyProgressCallback progress, intptr_t user);

/* A plug-in defines TESSALY_PLUGIN_IMPLEMENTATION before including this header so that the compiler
 * checks its exports against the call set. */
#ifdef TESSALY_PLUGIN_IMPLEMENTATION
#define TESSALY_PLUGIN_EXPORT __attribute__((visibility("default")))
TESSALY_PLUGIN_EXPORT int32_t GetPluginInfo(int32_t info, tessaly_char16* buffer, int32_t length);
TESSALY_PLUGIN_EXPORT int32_t IsSupported(const tessaly_char16* name, const TessalyPluginSource* source);
TESSALY_PLUGIN_EXPORT int32_t GetPictureInfo(const void* buffer, int64_t length, uint32_t flag,
                                             TessalyPictureInfo* info);
TESSALY_PLUGIN_EXPORT int32_t GetPicture(const void* buffer, int64_t length, uint32_t flag,
                                         TessalyPluginBlock* info, TessalyPluginBlock* bits,
                                         TessalyProgressCallback progress, intptr_t user);
TESSALY_PLUGIN_EXPORT int32_t GetPreview(const void* buffer, int64_t length, uint32_t flag,
                                         TessalyPluginBlock* info, TessalyPluginBlock* bits,
                                         TessalyProgressCallback progress, intptr_t user);
TESSALY_PLUGIN_EXPORT int32_t GetArchiveInfo(const void* buffer, int64_t length, uint32_t flag,
                                             TessalyPluginBlock* listing);
TESSALY_PLUGIN_EXPORT int32_t GetFileInfo(const void* buffer, int64_t length, const tessaly_char16* name,
                                          uint32_t flag, uint8_t record[TESSALY_FILE_INFO_SIZE]);
TESSALY_PLUGIN_EXPORT int32_t GetFile(const void* source, int64_t length,
                                      TessalyPluginDestination* destination, uint32_t flag,
                                      TessalyProgressCallback progress, intptr_t user);
#endif

#ifdef __cplusplus
}
#endif
