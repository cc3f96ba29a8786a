// MakeIcon: turns the text picture of the program icon into a Windows .ico.
//
//   MakeIcon Korvu.icon Korvu.ico
//
// Built for and run on the build machine. The picture is 32 x 32 pixels in
// at most 16 colours (see the comment at the top of Korvu.icon); the icon
// holds one image of 4 bits per pixel with its transparency mask. Any fault
// in the picture stops the build with a message naming the line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr int kColours = 16;
constexpr char kTransparent = '.';

struct Picture {
  std::vector<std::uint32_t> palette;  // 0xRRGGBB, in palette order
  std::map<char, int> index;           // letter -> palette index
  std::vector<std::string> rows;       // top row first
};

[[noreturn]] void Fail(const std::string& where, int line, const std::string& what) {
  std::cerr << where << ":" << line << ": " << what << "\n";
  std::exit(1);
}

Picture ReadPicture(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail(path, 0, "cannot be read");
  Picture picture;
  enum { kHead, kPalette, kPixels } part = kHead;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line == "palette") {
      part = kPalette;
    } else if (line == "pixels") {
      part = kPixels;
    } else if (part == kPalette) {
      std::istringstream fields(line);
      std::string letter, rgb;
      if (!(fields >> letter >> rgb) || letter.size() != 1 || letter[0] == kTransparent ||
          rgb.size() != 6 || rgb.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        Fail(path, number, "a colour is a letter and six hexadecimal digits");
      }
      if (picture.index.count(letter[0]) != 0) Fail(path, number, "colour given twice");
      if (static_cast<int>(picture.palette.size()) == kColours) Fail(path, number, "more than 16 colours");
      picture.index[letter[0]] = static_cast<int>(picture.palette.size());
      picture.palette.push_back(static_cast<std::uint32_t>(std::stoul(rgb, nullptr, 16)));
    } else if (part == kPixels) {
      if (static_cast<int>(line.size()) != kSize) Fail(path, number, "a row has 32 pixels");
      for (const char c : line) {
        if (c != kTransparent && picture.index.count(c) == 0) {
          Fail(path, number, std::string("no colour named ") + c);
        }
      }
      picture.rows.push_back(line);
    } else {
      Fail(path, number, "\"palette\" comes first");
    }
  }
  if (static_cast<int>(picture.rows.size()) != kSize) Fail(path, 0, "the picture has 32 rows");
  return picture;
}

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::string IconBytes(const Picture& picture) {
  constexpr std::uint32_t kHeaderBytes = 40;
  constexpr std::uint32_t kPaletteBytes = kColours * 4;
  constexpr std::uint32_t kColourBytes = kSize * kSize / 2;  // 4 bits a pixel
  constexpr std::uint32_t kMaskBytes = kSize * kSize / 8;    // rows of 4 bytes
  constexpr std::uint32_t kImageBytes = kHeaderBytes + kPaletteBytes + kColourBytes + kMaskBytes;
  constexpr std::uint32_t kImageOffset = 6 + 16;

  std::string out;
  // The icon directory with its one entry.
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon
  Put16(out, 1);  // one image
  out += static_cast<char>(kSize);
  out += static_cast<char>(kSize);
  out += static_cast<char>(kColours);
  out += '\0';
  Put16(out, 1);  // colour planes
  Put16(out, 4);  // bits per pixel
  Put32(out, kImageBytes);
  Put32(out, kImageOffset);

  // The image: a bitmap header whose height counts the colours and the mask.
  Put32(out, kHeaderBytes);
  Put32(out, kSize);
  Put32(out, 2 * kSize);
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, 0);  // no compression
  Put32(out, kColourBytes + kMaskBytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, kColours);
  Put32(out, 0);
  for (int i = 0; i < kColours; ++i) {
    const std::uint32_t rgb = i < static_cast<int>(picture.palette.size()) ? picture.palette[i] : 0;
    out += static_cast<char>(rgb & 0xFF);          // blue
    out += static_cast<char>((rgb >> 8) & 0xFF);   // green
    out += static_cast<char>((rgb >> 16) & 0xFF);  // red
    out += '\0';
  }
  // Colours, bottom row first, the left pixel of each pair in the high half.
  for (int y = kSize - 1; y >= 0; --y) {
    const std::string& row = picture.rows[y];
    for (int x = 0; x < kSize; x += 2) {
      const auto colour = [&](char c) { return c == kTransparent ? 0 : picture.index.at(c); };
      out += static_cast<char>((colour(row[x]) << 4) | colour(row[x + 1]));
    }
  }
  // The mask, bottom row first: a set bit is a transparent pixel.
  for (int y = kSize - 1; y >= 0; --y) {
    const std::string& row = picture.rows[y];
    for (int x = 0; x < kSize; x += 8) {
      unsigned bits = 0;
      for (int i = 0; i < 8; ++i) bits = (bits << 1) | (row[x + i] == kTransparent ? 1u : 0u);
      out += static_cast<char>(bits);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: MakeIcon PICTURE ICON\n";
    return 2;
  }
  const std::string bytes = IconBytes(ReadPicture(argv[1]));
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
