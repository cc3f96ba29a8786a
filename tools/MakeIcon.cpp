// MakeIcon: turns the program icon's picture (an XPM file) into a Windows .ico.
//
//   MakeIcon korvu_icon.xpm Korvu.ico
//
// The picture is 32 x 32 pixels; the icon holds one image of 4 bits per
// pixel with its transparency mask (a "None" colour is transparent).
#include <iostream>
#include <string>

#include "XpmPicture.h"

using namespace korvu::tools;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: MakeIcon PICTURE.xpm ICON.ico\n";
    return 2;
  }
  const XpmPicture picture = ReadXpm(argv[1]);
  if (picture.width != 32 || picture.height != 32) Fail(argv[1], 0, "the icon is 32 x 32 pixels");

  const std::uint32_t colour_bytes = RowBytes(32, 4) * 32;
  const std::uint32_t mask_bytes = RowBytes(32, 1) * 32;
  const std::uint32_t image_bytes = 40 + kColours * 4 + colour_bytes + mask_bytes;
  std::string out;
  // The icon directory with its one entry.
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon
  Put16(out, 1);  // one image
  out += static_cast<char>(32);
  out += static_cast<char>(32);
  out += static_cast<char>(kColours);
  out += '\0';
  Put16(out, 1);  // colour planes
  Put16(out, 4);  // bits per pixel
  Put32(out, image_bytes);
  Put32(out, 6 + 16);  // where the image starts
  // The image: its header's height counts the colours and the mask.
  PutHeaderAndPalette(out, picture, 2 * 32, colour_bytes + mask_bytes, 0);
  PutColours(out, picture);
  // The mask, bottom row first: a set bit is a transparent pixel.
  for (int y = 31; y >= 0; --y) {
    for (int x = 0; x < 32; x += 8) {
      unsigned bits = 0;
      for (int i = 0; i < 8; ++i) bits = (bits << 1) | (picture.IsTransparent(x + i, y) ? 1u : 0u);
      out += static_cast<char>(bits);
    }
  }
  return WriteFileBytes(argv[2], out) ? 0 : 1;
}
