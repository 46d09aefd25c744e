// Turns the bytes of a picture file into a DecodedPicture.
// - The format is found from the bytes, never from a name: DDS ("DDS "),
//   PNG (its signature), JPEG (FF D8 FF), BMP ("BM"), else TGA when its
//   header is plausible.
// - size is an upper bound: bytes after the picture's end are ignored.
// - The resulting format: DXT1/3/5 stay compressed with the file's own mip
//   levels; a DDS in A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5 or A4R4G4B4 keeps
//   it; everything else becomes A8R8G8B8 when the picture carries alpha
//   (an alpha channel, PNG transparency, TGA alpha bits, a DDS alpha mask),
//   else X8R8G8B8 (its X byte 0xFF).
// - Bad, truncated or too large pictures (see kMaxPictureDimension and
//   kMaxPicturePixels; maxSide lowers the first) answer false with a reason
//   in *error (when given); out is then left empty. A size is refused from
//   the file's header, before its texels are read.
#pragma once

#include "platform/d3dx8/image/DecodedPicture.h"

#include <cstddef>
#include <string>

bool DecodePicture(const void* bytes, std::size_t size, DecodedPicture& out, std::string* error = nullptr,
                   UINT maxSide = kMaxPictureDimension);

// The file format the bytes would be decoded as; false when none matches.
bool DetectPictureFileFormat(const void* bytes, std::size_t size, PictureFileFormat& format);
