// MakeSjisTable: writes src/base/SjisTable.cpp, the code page 932 table of
// Korvu's own Shift-JIS <-> UTF-8 converter, from the C library's iconv
// ("CP932", in which 0x5C is the backslash and 0x7E the tilde).
//
// Run by hand on Linux (glibc) when the table is to be made again:
//   c++ -std=c++17 -O1 -o /tmp/MakeSjisTable tools/MakeSjisTable.cpp
//   /tmp/MakeSjisTable > src/base/SjisTable.cpp
// The converter's test compares every byte pair and every code point with
// iconv, so a table that no longer matches is found.
#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

bool IsLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The text converted whole, or nullopt-like false when iconv refuses any of it.
bool Convert(iconv_t cd, const std::string& in, std::string* out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[64];
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = buffer;
  std::size_t dst_left = sizeof buffer;
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
  if (iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
  out->assign(buffer, static_cast<std::size_t>(dst - buffer));
  return src_left == 0;
}

// The one code point of a UTF-8 text, or -1 when it holds another count.
long SingleCodePoint(const std::string& utf8) {
  if (utf8.empty()) return -1;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  std::size_t n = b(0) < 0x80 ? 1 : b(0) < 0xE0 ? 2 : b(0) < 0xF0 ? 3 : 4;
  if (utf8.size() != n) return -1;
  long cp = n == 1 ? b(0) : n == 2 ? b(0) & 0x1F : n == 3 ? b(0) & 0x0F : b(0) & 0x07;
  for (std::size_t i = 1; i < n; ++i) cp = cp << 6 | (b(i) & 0x3F);
  return cp;
}

std::string Utf8Of(long cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

}  // namespace

int main() {
  iconv_t to_utf8 = iconv_open("UTF-8", "CP932");
  iconv_t to_sjis = iconv_open("CP932", "UTF-8");
  if (to_utf8 == reinterpret_cast<iconv_t>(-1) || to_sjis == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "MakeSjisTable: iconv has no CP932\n");
    return 1;
  }

  // Single bytes: the code point of each byte that is a character alone.
  std::vector<long> single(256, 0);
  for (int b = 0; b < 256; ++b) {
    std::string out;
    if (!IsLead(b) && Convert(to_utf8, std::string(1, static_cast<char>(b)), &out)) {
      single[b] = SingleCodePoint(out);
    }
  }
  // Double bytes, lead by lead, trail by trail (188 trail bytes a lead).
  std::vector<int> leads, trails;
  for (int b = 0; b < 256; ++b) {
    if (IsLead(b)) leads.push_back(b);
    if (IsTrail(b)) trails.push_back(b);
  }
  std::vector<long> pairs;
  std::map<long, int> first_sjis;  // code point -> first byte pair that gives it
  for (int b = 0; b < 256; ++b) {
    if (single[b] > 0 || b == 0) first_sjis.emplace(single[b], b);
  }
  for (int lead : leads) {
    for (int trail : trails) {
      std::string out;
      long cp = 0;
      const std::string in{static_cast<char>(lead), static_cast<char>(trail)};
      if (Convert(to_utf8, in, &out)) cp = SingleCodePoint(out);
      if (cp < 0 || cp > 0xFFFF) cp = 0;
      pairs.push_back(cp);
      if (cp != 0) first_sjis.emplace(cp, lead << 8 | trail);
    }
  }
  // The way back: where iconv's choice for a code point differs from the
  // first byte sequence that gives it (or it has a choice where none gives it).
  std::vector<std::pair<long, int>> back;
  for (long cp = 1; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string out;
    int sjis = -1;
    if (Convert(to_sjis, Utf8Of(cp), &out)) {
      if (out.size() == 1) sjis = static_cast<unsigned char>(out[0]);
      if (out.size() == 2) sjis = static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]);
    }
    const auto it = first_sjis.find(cp);
    const int first = it == first_sjis.end() ? -1 : it->second;
    if (sjis != first) back.emplace_back(cp, sjis);
  }

  std::printf(
      "// Code page 932 as Korvu's converter reads it: made by tools/MakeSjisTable.cpp\n"
      "// from the C library's iconv (\"CP932\"). Table data; do not edit by hand.\n"
      "#include \"base/SjisTable.h\"\n\n"
      "namespace korvu::sjis_table {\n\n");
  std::printf("const uint16_t kSingle[256] = {");
  for (int b = 0; b < 256; ++b) std::printf("%s0x%04lX,", b % 8 == 0 ? "\n    " : " ", single[b]);
  std::printf("\n};\n\n");
  std::printf("const uint16_t kDouble[kLeadCount * kTrailCount] = {");
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    std::printf("%s0x%04lX,", i % 10 == 0 ? "\n    " : " ", pairs[i]);
  }
  std::printf("\n};\n\n");
  std::printf("const BackChoice kBack[] = {");
  for (std::size_t i = 0; i < back.size(); ++i) {
    const char* lead = i % 4 == 0 ? "\n    " : " ";
    if (back[i].second < 0) {
      std::printf("%s{0x%04lX, -1},", lead, back[i].first);
    } else {
      std::printf("%s{0x%04lX, 0x%04X},", lead, back[i].first, back[i].second);
    }
  }
  std::printf("\n};\nconst std::size_t kBackCount = sizeof kBack / sizeof kBack[0];\n\n");
  std::printf("}  // namespace korvu::sjis_table\n");
  std::fprintf(stderr, "MakeSjisTable: %zu double-byte cells, %zu choices on the way back\n",
               pairs.size(), back.size());
  return 0;
}
