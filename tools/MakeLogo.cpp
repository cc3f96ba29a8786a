// MakeLogo: turns the logo picture (an XPM file) into a Windows .bmp.
//
//   MakeLogo korvu_logo.xpm Korvu-logo.bmp
//
// The logo is drawn opaque: the picture may have no transparent colour. The
// bitmap holds 4 bits per pixel with a 16-entry palette, bottom row first.
#include <iostream>
#include <string>

#include "XpmPicture.h"

using namespace korvu::tools;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: MakeLogo PICTURE.xpm BITMAP.bmp\n";
    return 2;
  }
  const XpmPicture picture = ReadXpm(argv[1]);
  if (picture.transparent >= 0) Fail(argv[1], 0, "the logo has no transparent colour");

  constexpr std::uint32_t kHeadersBytes = 14 + 40 + kColours * 4;
  const std::uint32_t pixel_bytes = RowBytes(picture.width, 4) * picture.height;
  std::string out = "BM";
  Put32(out, kHeadersBytes + pixel_bytes);
  Put32(out, 0);  // reserved
  Put32(out, kHeadersBytes);
  PutHeaderAndPalette(out, picture, picture.height, pixel_bytes, 3780);  // 96 dpi
  PutColours(out, picture);
  return WriteFileBytes(argv[2], out) ? 0 : 1;
}
