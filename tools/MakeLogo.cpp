// MakeLogo: turns the logo picture (an XPM file) into a Windows .bmp.
//
//   MakeLogo korvu_logo.xpm Korvu-logo.bmp
//
// Built for and run on the build machine. The picture may have at most 16
// colours, each given as #RRGGBB, and no transparent colour (the logo is
// drawn opaque); the bitmap holds 4 bits per pixel with a 16-entry palette,
// bottom row first, each row padded to 4 bytes. Any fault in the picture
// stops the build with a message naming the line.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kColours = 16;

struct Picture {
  int width = 0, height = 0, chars_per_pixel = 0;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB, in palette order
  std::map<std::string, int> index;    // pixel code -> palette index
  std::vector<std::string> rows;       // top row first
};

[[noreturn]] void Fail(const std::string& where, int line, const std::string& what) {
  std::cerr << where << ":" << line << ": " << what << "\n";
  std::exit(1);
}

// The XPM's strings in order: the text between each pair of double quotes.
// Comments and the C around them are skipped.
std::vector<std::pair<int, std::string>> QuotedStrings(const std::string& path) {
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

Picture ReadPicture(const std::string& path) {
  const auto strings = QuotedStrings(path);
  if (strings.empty()) Fail(path, 0, "no XPM values line");
  Picture picture;
  int colours = 0;
  {
    std::istringstream values(strings[0].second);
    if (!(values >> picture.width >> picture.height >> colours >> picture.chars_per_pixel) ||
        picture.width <= 0 || picture.height <= 0 || picture.chars_per_pixel <= 0 ||
        picture.width > 4096 || picture.height > 4096) {
      Fail(path, strings[0].first, "the values line is \"WIDTH HEIGHT COLOURS CHARS\"");
    }
  }
  if (colours < 1 || colours > kColours) Fail(path, strings[0].first, "1 to 16 colours");
  if (strings.size() != static_cast<std::size_t>(1 + colours + picture.height)) {
    Fail(path, 0, "the number of colours and rows does not match the values line");
  }
  for (int i = 1; i <= colours; ++i) {
    const auto& [number, text] = strings[i];
    if (static_cast<int>(text.size()) < picture.chars_per_pixel) Fail(path, number, "no pixel code");
    const std::string code = text.substr(0, picture.chars_per_pixel);
    std::istringstream rest(text.substr(picture.chars_per_pixel));
    std::string key, value;
    if (!(rest >> key >> value) || key != "c" || value.size() != 7 || value[0] != '#' ||
        value.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
      Fail(path, number, "a colour is \"CODE c #RRGGBB\" (no transparency)");
    }
    if (picture.index.count(code) != 0) Fail(path, number, "colour given twice");
    picture.index[code] = static_cast<int>(picture.palette.size());
    picture.palette.push_back(static_cast<std::uint32_t>(std::stoul(value.substr(1), nullptr, 16)));
  }
  for (int y = 0; y < picture.height; ++y) {
    const auto& [number, text] = strings[1 + colours + y];
    if (static_cast<int>(text.size()) != picture.width * picture.chars_per_pixel) {
      Fail(path, number, "a row does not have WIDTH pixels");
    }
    for (int x = 0; x < picture.width; ++x) {
      if (picture.index.count(text.substr(x * picture.chars_per_pixel, picture.chars_per_pixel)) == 0) {
        Fail(path, number, "a pixel names no colour");
      }
    }
    picture.rows.push_back(text);
  }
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

std::string BitmapBytes(const Picture& picture) {
  constexpr std::uint32_t kFileHeaderBytes = 14;
  constexpr std::uint32_t kInfoHeaderBytes = 40;
  constexpr std::uint32_t kPaletteBytes = kColours * 4;
  const std::uint32_t row_bytes = ((static_cast<std::uint32_t>(picture.width) * 4 + 31) / 32) * 4;
  const std::uint32_t pixel_bytes = row_bytes * static_cast<std::uint32_t>(picture.height);
  const std::uint32_t pixel_offset = kFileHeaderBytes + kInfoHeaderBytes + kPaletteBytes;

  std::string out;
  out += "BM";
  Put32(out, pixel_offset + pixel_bytes);
  Put32(out, 0);  // reserved
  Put32(out, pixel_offset);

  Put32(out, kInfoHeaderBytes);
  Put32(out, static_cast<std::uint32_t>(picture.width));
  Put32(out, static_cast<std::uint32_t>(picture.height));  // positive: bottom row first
  Put16(out, 1);  // colour planes
  Put16(out, 4);  // bits per pixel
  Put32(out, 0);  // no compression
  Put32(out, pixel_bytes);
  Put32(out, 3780);  // 96 pixels per inch, in pixels per metre
  Put32(out, 3780);
  Put32(out, kColours);
  Put32(out, 0);
  for (int i = 0; i < kColours; ++i) {
    const std::uint32_t rgb = i < static_cast<int>(picture.palette.size()) ? picture.palette[i] : 0;
    out += static_cast<char>(rgb & 0xFF);          // blue
    out += static_cast<char>((rgb >> 8) & 0xFF);   // green
    out += static_cast<char>((rgb >> 16) & 0xFF);  // red
    out += '\0';
  }
  const int cpp = picture.chars_per_pixel;
  for (int y = picture.height - 1; y >= 0; --y) {
    const std::string& row = picture.rows[y];
    const auto colour = [&](int x) {
      return x < picture.width ? picture.index.at(row.substr(x * cpp, cpp)) : 0;
    };
    std::string bytes;
    for (int x = 0; x < picture.width; x += 2) {
      bytes += static_cast<char>((colour(x) << 4) | colour(x + 1));  // left pixel in the high half
    }
    bytes.resize(row_bytes, '\0');
    out += bytes;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: MakeLogo PICTURE.xpm BITMAP.bmp\n";
    return 2;
  }
  const std::string bytes = BitmapBytes(ReadPicture(argv[1]));
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
