// MakeIcon: turns the program icon's picture (an XPM file) into a Windows .ico.
//
//   MakeIcon korvu_icon.xpm Korvu.ico
//
// The picture is 32 x 32 pixels. The icon holds it at the sizes Windows asks
// for: 16 (title bars, small icons), 32 (the desktop at 100%), 48 (large
// icons, 150%) and 256 pixels (Explorer's extra large icons, 200% and up),
// each an image of 4 bits per pixel with its transparency mask (a "None"
// colour is transparent). Larger images repeat each pixel (no blur, the
// picture's own hard edges); the 16-pixel one takes from each 2 x 2 block its
// most common opaque colour, or leaves it transparent where the block is
// mostly transparent, so that thin lines survive.
#include <algorithm>
#include <array>
#include <iostream>
#include <string>

#include "XpmPicture.h"

using namespace korvu::tools;

namespace {

constexpr std::array<int, 4> kSizes = {16, 32, 48, 256};

// The picture at size x size pixels.
XpmPicture Scaled(const XpmPicture& picture, int size) {
  XpmPicture out = picture;
  out.width = out.height = size;
  out.rows.assign(size, std::vector<int>(size, 0));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The source block this pixel covers: one pixel when enlarging.
      const int x0 = x * picture.width / size, y0 = y * picture.height / size;
      const int x1 = std::max(x0 + 1, (x + 1) * picture.width / size);
      const int y1 = std::max(y0 + 1, (y + 1) * picture.height / size);
      std::array<int, kColours> count{};
      int opaque = 0, best = -1;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          if (picture.IsTransparent(sx, sy)) continue;
          const int c = picture.rows[sy][sx];
          ++opaque;
          if (++count[c] > (best < 0 ? 0 : count[best])) best = c;
        }
      }
      const int area = (x1 - x0) * (y1 - y0);
      out.rows[y][x] = (best >= 0 && 2 * opaque >= area) ? best
                       : picture.transparent >= 0         ? picture.transparent
                                                          : 0;
    }
  }
  return out;
}

std::uint32_t ImageBytes(int size) {
  return 40 + kColours * 4 + (RowBytes(size, 4) + RowBytes(size, 1)) * size;
}

void PutImage(std::string& out, const XpmPicture& picture) {
  const int size = picture.width;
  const std::uint32_t colour_bytes = RowBytes(size, 4) * size;
  const std::uint32_t mask_bytes = RowBytes(size, 1) * size;
  // The header's height counts the colours and the mask.
  PutHeaderAndPalette(out, picture, 2 * size, colour_bytes + mask_bytes, 0);
  PutColours(out, picture);
  // The mask, bottom row first, each row padded to 4 bytes: a set bit is a
  // transparent pixel.
  for (int y = size - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < size; x += 8) {
      unsigned bits = 0;
      for (int i = 0; i < 8; ++i) {
        bits = (bits << 1) | (x + i < size && picture.IsTransparent(x + i, y) ? 1u : 0u);
      }
      row += static_cast<char>(bits);
    }
    row.resize(RowBytes(size, 1), '\0');
    out += row;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: MakeIcon PICTURE.xpm ICON.ico\n";
    return 2;
  }
  const XpmPicture picture = ReadXpm(argv[1]);
  if (picture.width != 32 || picture.height != 32) Fail(argv[1], 0, "the icon is 32 x 32 pixels");

  std::string out;
  // The icon directory, one entry for each size.
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon
  Put16(out, kSizes.size());
  std::uint32_t offset = 6 + 16 * kSizes.size();
  for (const int size : kSizes) {
    out += static_cast<char>(size & 0xFF);  // 0 stands for 256
    out += static_cast<char>(size & 0xFF);
    out += static_cast<char>(kColours);
    out += '\0';
    Put16(out, 1);  // colour planes
    Put16(out, 4);  // bits per pixel
    Put32(out, ImageBytes(size));
    Put32(out, offset);  // where the image starts
    offset += ImageBytes(size);
  }
  for (const int size : kSizes) PutImage(out, size == 32 ? picture : Scaled(picture, size));
  return WriteFileBytes(argv[2], out) ? 0 : 1;
}
