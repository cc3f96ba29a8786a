// The pictures of Korvu's windows are XPM files (src/ui/*.xpm), which the
// FLTK window includes as they are; on Windows the build turns them into an
// icon (MakeIcon) and a bitmap (MakeLogo) with this reader, built for and run
// on the build machine. A picture may have at most 16 colours, each given as
// "CODE c #RRGGBB" or "CODE c None" (transparent; the icon's mask shows
// it, a bitmap has none). Any fault in the picture stops the build with a
// message naming the file and the line.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace korvu::tools {

inline constexpr int kColours = 16;

struct XpmPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB, in palette order
  int transparent = -1;                // palette index of "None", or -1
  std::vector<std::vector<int>> rows;  // palette index of each pixel, top row first

  bool IsTransparent(int x, int y) const { return rows[y][x] == transparent; }
  // The palette index to draw at x, y: 0 for a transparent pixel.
  int Colour(int x, int y) const { return IsTransparent(x, y) ? 0 : rows[y][x]; }
};

[[noreturn]] inline void Fail(const std::string& where, int line, const std::string& what) {
  std::cerr << where << ":" << line << ": " << what << "\n";
  std::exit(1);
}

// The XPM's strings in order: the text between each pair of double quotes,
// with its line number. Comments and the C around them are skipped.
inline std::vector<std::pair<int, std::string>> XpmStrings(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail(path, 0, "cannot be read");
  std::vector<std::pair<int, std::string>> strings;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::size_t open = line.find('"');
    if (open == std::string::npos) continue;
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos) Fail(path, number, "a string is not closed");
    strings.emplace_back(number, line.substr(open + 1, close - open - 1));
  }
  return strings;
}

inline XpmPicture ReadXpm(const std::string& path) {
  const auto strings = XpmStrings(path);
  if (strings.empty()) Fail(path, 0, "no XPM values line");
  XpmPicture picture;
  int colours = 0, chars = 0;
  std::istringstream values(strings[0].second);
  if (!(values >> picture.width >> picture.height >> colours >> chars) || picture.width <= 0 ||
      picture.height <= 0 || chars <= 0 || picture.width > 4096 || picture.height > 4096) {
    Fail(path, strings[0].first, "the values line is \"WIDTH HEIGHT COLOURS CHARS\"");
  }
  if (colours < 1 || colours > kColours) Fail(path, strings[0].first, "1 to 16 colours");
  if (strings.size() != static_cast<std::size_t>(1 + colours + picture.height)) {
    Fail(path, 0, "the number of colours and rows does not match the values line");
  }
  std::map<std::string, int> index;  // pixel code -> palette index
  for (int i = 1; i <= colours; ++i) {
    const auto& [number, text] = strings[i];
    if (static_cast<int>(text.size()) < chars) Fail(path, number, "no pixel code");
    const std::string code = text.substr(0, chars);
    std::istringstream rest(text.substr(chars));
    std::string key, value;
    if (!(rest >> key >> value) || key != "c") Fail(path, number, "a colour is \"CODE c VALUE\"");
    if (index.count(code) != 0) Fail(path, number, "colour given twice");
    index[code] = static_cast<int>(picture.palette.size());
    if (value == "None") {
      if (picture.transparent >= 0) Fail(path, number, "two transparent colours");
      picture.transparent = static_cast<int>(picture.palette.size());
      picture.palette.push_back(0);
      continue;
    }
    if (value.size() != 7 || value[0] != '#' ||
        value.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
      Fail(path, number, "a colour value is #RRGGBB or None");
    }
    picture.palette.push_back(static_cast<std::uint32_t>(std::stoul(value.substr(1), nullptr, 16)));
  }
  for (int y = 0; y < picture.height; ++y) {
    const auto& [number, text] = strings[1 + colours + y];
    if (static_cast<int>(text.size()) != picture.width * chars) {
      Fail(path, number, "a row does not have WIDTH pixels");
    }
    std::vector<int> row;
    for (int x = 0; x < picture.width; ++x) {
      const auto it = index.find(text.substr(static_cast<std::size_t>(x) * chars, chars));
      if (it == index.end()) Fail(path, number, "a pixel names no colour");
      row.push_back(it->second);
    }
    picture.rows.push_back(std::move(row));
  }
  return picture;
}

// --- Pieces of the Windows bitmap formats, little-endian ------------------

inline void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Bytes in one row of a bitmap of `bits` bits a pixel: padded to 4 bytes.
inline std::uint32_t RowBytes(int width, int bits) {
  return ((static_cast<std::uint32_t>(width) * bits + 31) / 32) * 4;
}

// A 40-byte bitmap header for 4 bits a pixel and 16 palette entries, then
// the palette (blue, green, red, 0 each). header_height is the height the
// header states (an icon's counts its colours and its mask); image_bytes the
// size of what follows the palette.
inline void PutHeaderAndPalette(std::string& out, const XpmPicture& picture, int header_height,
                                std::uint32_t image_bytes, std::uint32_t pixels_per_metre) {
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(picture.width));
  Put32(out, static_cast<std::uint32_t>(header_height));  // positive: bottom row first
  Put16(out, 1);  // colour planes
  Put16(out, 4);  // bits per pixel
  Put32(out, 0);  // no compression
  Put32(out, image_bytes);
  Put32(out, pixels_per_metre);
  Put32(out, pixels_per_metre);
  Put32(out, kColours);
  Put32(out, 0);
  for (int i = 0; i < kColours; ++i) {
    const std::uint32_t rgb = i < static_cast<int>(picture.palette.size()) ? picture.palette[i] : 0;
    out += static_cast<char>(rgb & 0xFF);          // blue
    out += static_cast<char>((rgb >> 8) & 0xFF);   // green
    out += static_cast<char>((rgb >> 16) & 0xFF);  // red
    out += '\0';
  }
}

// The colours, 4 bits a pixel, bottom row first, the left pixel of each pair
// in the high half, each row padded to 4 bytes.
inline void PutColours(std::string& out, const XpmPicture& picture) {
  const std::uint32_t row_bytes = RowBytes(picture.width, 4);
  for (int y = picture.height - 1; y >= 0; --y) {
    std::string bytes;
    for (int x = 0; x < picture.width; x += 2) {
      const int right = x + 1 < picture.width ? picture.Colour(x + 1, y) : 0;
      bytes += static_cast<char>((picture.Colour(x, y) << 4) | right);
    }
    bytes.resize(row_bytes, '\0');
    out += bytes;
  }
}

// Writes bytes to path; false (with a message) when it cannot.
inline bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::cerr << path << ": cannot be written\n";
  return static_cast<bool>(out);
}

}  // namespace korvu::tools
