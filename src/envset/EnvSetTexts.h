// The settings program's fixed texts, kept in one place as Shift-JIS bytes,
// Japanese first with English beside it. The comment above each constant
// gives its UTF-8 reading. "%1", "%2", ... are filled in by Fill().
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace korvu {

// pattern with "%1" replaced by the first argument, "%2" by the second, and
// so on (up to "%9"); "%" never is a trail byte, so the pattern may be
// Shift-JIS.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace korvu

namespace korvu::envtexts {

// "'%1' は整数ではありません (not an integer from -2147483648 to 2147483647)"
inline constexpr std::string_view kNotInteger = "'%1' \x82\xCD\x90\xAE\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (not an integer from -2147483648 to 2147483647)";
// "'%1' は True でも False でもありません。大文字と小文字も区別されます (must be True or False, in this letter case)"
inline constexpr std::string_view kNotTrueFalse = "'%1' \x82\xCD True \x82\xC5\x82\xE0 False \x82\xC5\x82\xE0\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B\x91\xE5\x95\xB6\x8E\x9A\x82\xC6\x8F\xAC\x95\xB6\x8E\x9A\x82\xE0\x8B\xE6\x95\xCA\x82\xB3\x82\xEA\x82\xDC\x82\xB7 (must be True or False, in this letter case)";
// "'%1' は小数として読めません (not a decimal number)"
inline constexpr std::string_view kNotDecimal = "'%1' \x82\xCD\x8F\xAC\x90\x94\x82\xC6\x82\xB5\x82\xC4\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1 (not a decimal number)";
// "'%1' は 1.0 以下です (must be more than 1.0)"
inline constexpr std::string_view kMinOddBelowOne = "'%1' \x82\xCD 1.0 \x88\xC8\x89\xBA\x82\xC5\x82\xB7 (must be more than 1.0)";
// "フォルダ %1 がありません (no such folder)"
inline constexpr std::string_view kFolderMissing = "\x83t\x83H\x83\x8B\x83_ %1 \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (no such folder)";
// "'%1' がパス区切りで終わっていません。パスは何も足さずにファイル名をつなげます。'%2' にしてください (does not end in a path separator, and a pass adds none: use '%2')"
inline constexpr std::string_view kNoSeparator = "'%1' \x82\xAA\x83p\x83X\x8B\xE6\x90\xD8\x82\xE8\x82\xC5\x8FI\x82\xED\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81" "B\x83p\x83X\x82\xCD\x89\xBD\x82\xE0\x91\xAB\x82\xB3\x82\xB8\x82\xC9\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xF0\x82\xC2\x82\xC8\x82\xB0\x82\xDC\x82\xB7\x81" "B'%2' \x82\xC9\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 (does not end in a path separator, and a pass adds none: use '%2')";
// "%1 の値に改行は使えません (a value cannot hold a line break)"
inline constexpr std::string_view kLineBreak = "%1 \x82\xCC\x92l\x82\xC9\x89\xFC\x8Ds\x82\xCD\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1 (a value cannot hold a line break)";
// "'%1' は券種 T, F, W, U, K のどれでもありません。パスは何も賭けません (not a bet type T, F, W, U or K: a pass stakes nothing)"
inline constexpr std::string_view kNotBetType = "'%1' \x82\xCD\x8C\x94\x8E\xED T, F, W, U, K \x82\xCC\x82\xC7\x82\xEA\x82\xC5\x82\xE0\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B\x83p\x83X\x82\xCD\x89\xBD\x82\xE0\x93q\x82\xAF\x82\xDC\x82\xB9\x82\xF1 (not a bet type T, F, W, U or K: a pass stakes nothing)";
// "'%1' は 1 から 5 の範囲にありません (the popularity must be 1 to 5)"
inline constexpr std::string_view kPopularityRange = "'%1' \x82\xCD 1 \x82\xA9\x82\xE7 5 \x82\xCC\x94\xCD\x88\xCD\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (the popularity must be 1 to 5)";
// "%1 はここでは変更できません (this key cannot be set here)"
inline constexpr std::string_view kNotSettable = "%1 \x82\xCD\x82\xB1\x82\xB1\x82\xC5\x82\xCD\x95\xCF\x8DX\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1 (this key cannot be set here)";
// "'%1' はグループ名に使えません (Korvu refuses this group name)"
inline constexpr std::string_view kBadGroupName = "'%1' \x82\xCD\x83O\x83\x8B\x81[\x83v\x96\xBC\x82\xC9\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1 (Korvu refuses this group name)";
// "(なし / none)"
inline constexpr std::string_view kNoValue = "(\x82\xC8\x82\xB5 / none)";
// "グループ '%1' はありません (no such group)"
inline constexpr std::string_view kNoSuchGroup = "\x83O\x83\x8B\x81[\x83v '%1' \x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (no such group)";
// "グループ '%1' はもうあります (the group exists already)"
inline constexpr std::string_view kGroupExists = "\x83O\x83\x8B\x81[\x83v '%1' \x82\xCD\x82\xE0\x82\xA4\x82\xA0\x82\xE8\x82\xDC\x82\xB7 (the group exists already)";
// "新しいグループには %1 が必要です (a new group needs this key)"
inline constexpr std::string_view kValueNeeded = "\x90V\x82\xB5\x82\xA2\x83O\x83\x8B\x81[\x83v\x82\xC9\x82\xCD %1 \x82\xAA\x95K\x97v\x82\xC5\x82\xB7 (a new group needs this key)";
// "[%1] %2 は読み込んだ後に変わりました (changed on disk since it was read): 読み込んだ値 %3 (read), 今の値 %4 (now)"
inline constexpr std::string_view kChangedOnDisk = "[%1] %2 \x82\xCD\x93\xC7\x82\xDD\x8D\x9E\x82\xF1\x82\xBE\x8C\xE3\x82\xC9\x95\xCF\x82\xED\x82\xE8\x82\xDC\x82\xB5\x82\xBD (changed on disk since it was read): \x93\xC7\x82\xDD\x8D\x9E\x82\xF1\x82\xBE\x92l %3 (read), \x8D\xA1\x82\xCC\x92l %4 (now)";
// ", 保存しようとした値 %1 (to be saved)"
inline constexpr std::string_view kWouldSave = ", \x95\xDB\x91\xB6\x82\xB5\x82\xE6\x82\xA4\x82\xC6\x82\xB5\x82\xBD\x92l %1 (to be saved)";
// "設定ファイル %1 がありません (the settings file does not exist)"
inline constexpr std::string_view kNoSettingsFile = "\x90\xDD\x92\xE8\x83t\x83@\x83" "C\x83\x8B %1 \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (the settings file does not exist)";
// "行末が CR だけです。ほかのプログラムはこの行と次の行を 1 行と読むことがあります。CR LF にしてください (the line ends in a lone CR, which other programs may read as no line end: end it in CR LF)"
inline constexpr std::string_view kLoneCr = "\x8Ds\x96\x96\x82\xAA CR \x82\xBE\x82\xAF\x82\xC5\x82\xB7\x81" "B\x82\xD9\x82\xA9\x82\xCC\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xCD\x82\xB1\x82\xCC\x8Ds\x82\xC6\x8E\x9F\x82\xCC\x8Ds\x82\xF0 1 \x8Ds\x82\xC6\x93\xC7\x82\xDE\x82\xB1\x82\xC6\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81" "BCR LF \x82\xC9\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 (the line ends in a lone CR, which other programs may read as no line end: end it in CR LF)";
// "同じ名前のセクションが %1 行目にあります。最初のものだけが使われます (a second section of this name: only the first, on line %1, counts)"
inline constexpr std::string_view kSecondSection = "\x93\xAF\x82\xB6\x96\xBC\x91O\x82\xCC\x83Z\x83N\x83V\x83\x87\x83\x93\x82\xAA %1 \x8Ds\x96\xDA\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81" "B\x8D\xC5\x8F\x89\x82\xCC\x82\xE0\x82\xCC\x82\xBE\x82\xAF\x82\xAA\x8Eg\x82\xED\x82\xEA\x82\xDC\x82\xB7 (a second section of this name: only the first, on line %1, counts)";
// "同じ名前のキーが %1 行目にあります。最初のものだけが使われます (a second key of this name: only the first, on line %1, counts)"
inline constexpr std::string_view kSecondKey = "\x93\xAF\x82\xB6\x96\xBC\x91O\x82\xCC\x83L\x81[\x82\xAA %1 \x8Ds\x96\xDA\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81" "B\x8D\xC5\x8F\x89\x82\xCC\x82\xE0\x82\xCC\x82\xBE\x82\xAF\x82\xAA\x8Eg\x82\xED\x82\xEA\x82\xDC\x82\xB7 (a second key of this name: only the first, on line %1, counts)";
// "'%1' は整数として読めません。パスは 0 と読みます。コメントは行の頭に ; を置いて別の行に書いてください (not an integer: a pass reads 0; a comment needs a line of its own)"
inline constexpr std::string_view kReadsAsDefault = "'%1' \x82\xCD\x90\xAE\x90\x94\x82\xC6\x82\xB5\x82\xC4\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81" "B\x83p\x83X\x82\xCD 0 \x82\xC6\x93\xC7\x82\xDD\x82\xDC\x82\xB7\x81" "B\x83R\x83\x81\x83\x93\x83g\x82\xCD\x8Ds\x82\xCC\x93\xAA\x82\xC9 ; \x82\xF0\x92u\x82\xA2\x82\xC4\x95\xCA\x82\xCC\x8Ds\x82\xC9\x8F\x91\x82\xA2\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 (not an integer: a pass reads 0; a comment needs a line of its own)";
// "Type がありません。パスは何も賭けません (no Type: a pass stakes nothing)"
inline constexpr std::string_view kMissingType = "Type \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B\x83p\x83X\x82\xCD\x89\xBD\x82\xE0\x93q\x82\xAF\x82\xDC\x82\xB9\x82\xF1 (no Type: a pass stakes nothing)";
// "Popularity がありません。パスは 0 と読みます (no Popularity: a pass reads 0)"
inline constexpr std::string_view kMissingPopularity = "Popularity \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B\x83p\x83X\x82\xCD 0 \x82\xC6\x93\xC7\x82\xDD\x82\xDC\x82\xB7 (no Popularity: a pass reads 0)";
// "MinOdd がありません。パスは賭け金を計算できません (no MinOdd: a pass cannot compute a stake)"
inline constexpr std::string_view kMissingMinOdd = "MinOdd \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B\x83p\x83X\x82\xCD\x93q\x82\xAF\x8B\xE0\x82\xF0\x8Cv\x8EZ\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1 (no MinOdd: a pass cannot compute a stake)";
// "VontaroRead がありません。指示ファイルは作業フォルダに書かれます (no VontaroRead: instruction files go to the working folder)"
inline constexpr std::string_view kMissingVontaroRead = "VontaroRead \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B\x8Ew\x8E\xA6\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x8D\xEC\x8B\xC6\x83t\x83H\x83\x8B\x83_\x82\xC9\x8F\x91\x82\xA9\x82\xEA\x82\xDC\x82\xB7 (no VontaroRead: instruction files go to the working folder)";
// "%1: 問題は見つかりませんでした (no problems found)"
inline constexpr std::string_view kNoProblems = "%1: \x96\xE2\x91\xE8\x82\xCD\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD (no problems found)";
// "問題が %1 件見つかりました (%1 problems found)"
inline constexpr std::string_view kProblemsFound = "\x96\xE2\x91\xE8\x82\xAA %1 \x8C\x8F\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB5\x82\xBD (%1 problems found)";
// "確認モード (confirm mode)"
inline constexpr std::string_view kConfirmMode = "\x8Am\x94" "F\x83\x82\x81[\x83h (confirm mode)";
// "自動モード (automatic mode)"
inline constexpr std::string_view kAutomaticMode = "\x8E\xA9\x93\xAE\x83\x82\x81[\x83h (automatic mode)";
// "Group%1 (%2 行目 / line %2)"
inline constexpr std::string_view kListGroup = "Group%1 (%2 \x8Ds\x96\xDA / line %2)";
// "  停止中 (switched off)"
inline constexpr std::string_view kGroupOff = "  \x92\xE2\x8E~\x92\x86 (switched off)";
// "    進行 (progression): "
inline constexpr std::string_view kProgression = "    \x90i\x8Ds (progression): ";
// "何も保存しませんでした (nothing was saved)"
inline constexpr std::string_view kNothingSaved = "\x89\xBD\x82\xE0\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD (nothing was saved)";
// "変更はありません (nothing to change)"
inline constexpr std::string_view kNoChange = "\x95\xCF\x8DX\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (nothing to change)";
// "設定ファイルが読み込んだ後に変わったため、何も保存しませんでした。もう一度実行してください (the settings file changed since it was read: nothing was saved; run the command again)"
inline constexpr std::string_view kFileChanged = "\x90\xDD\x92\xE8\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x93\xC7\x82\xDD\x8D\x9E\x82\xF1\x82\xBE\x8C\xE3\x82\xC9\x95\xCF\x82\xED\x82\xC1\x82\xBD\x82\xBD\x82\xDF\x81" "A\x89\xBD\x82\xE0\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81" "B\x82\xE0\x82\xA4\x88\xEA\x93x\x8E\xC0\x8Ds\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 (the settings file changed since it was read: nothing was saved; run the command again)";
// "保存しました (saved): "
inline constexpr std::string_view kSaved = "\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD (saved): ";
// "削除 (removed)"
inline constexpr std::string_view kRemoved = "\x8D\xED\x8F\x9C (removed)";
// "この名前のセクション %1 個をすべて削除します (all %1 sections of this name are removed)"
inline constexpr std::string_view kRemoveDuplicates = "\x82\xB1\x82\xCC\x96\xBC\x91O\x82\xCC\x83Z\x83N\x83V\x83\x87\x83\x93 %1 \x8C\xC2\x82\xF0\x82\xB7\x82\xD7\x82\xC4\x8D\xED\x8F\x9C\x82\xB5\x82\xDC\x82\xB7 (all %1 sections of this name are removed)";
// "    失われた進行と残高 (lost): "
inline constexpr std::string_view kLost = "    \x8E\xB8\x82\xED\x82\xEA\x82\xBD\x90i\x8Ds\x82\xC6\x8E" "c\x8D\x82 (lost): ";

// The usage, line by line:
//   使い方 (usage):
//     KorvuEnvSet --check                 設定ファイルの問題を行番号つきで表示 (list problems with their lines)
//     KorvuEnvSet --list                  グループの設定と進行を表示 (show every group)
//     KorvuEnvSet --set GROUP KEY=VALUE…  グループの値を変更 (Active Type Popularity Plus MinOdd Maxstep PN Bb Skip)
//     KorvuEnvSet --option KEY=VALUE…     OKStep, VontaroRead を変更 (change an option)
//     KorvuEnvSet --add GROUP KEY=VALUE…  グループを追加 (add a group: Type, Popularity, MinOdd needed)
//     KorvuEnvSet --reset GROUP           進行を戻す: Step, Total, Bet を 0, Odd を 0.0 (reset the progression)
//     KorvuEnvSet --remove GROUP          グループを削除: 同じ名前のセクションすべて (remove a group, every section of its name)
//   設定ファイル (settings file): 実行ファイルと同じフォルダの KorvuG.ini (KorvuG.ini beside the program)
inline constexpr std::array<std::string_view, 9> kUsage = {
    "\x8Eg\x82\xA2\x95\xFB (usage):",
    "  KorvuEnvSet --check                 \x90\xDD\x92\xE8\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x96\xE2\x91\xE8\x82\xF0\x8Ds\x94\xD4\x8D\x86\x82\xC2\x82\xAB\x82\xC5\x95\\\x8E\xA6 (list problems with their lines)",
    "  KorvuEnvSet --list                  \x83O\x83\x8B\x81[\x83v\x82\xCC\x90\xDD\x92\xE8\x82\xC6\x90i\x8Ds\x82\xF0\x95\\\x8E\xA6 (show every group)",
    "  KorvuEnvSet --set GROUP KEY=VALUE\x81" "c  \x83O\x83\x8B\x81[\x83v\x82\xCC\x92l\x82\xF0\x95\xCF\x8DX (Active Type Popularity Plus MinOdd Maxstep PN Bb Skip)",
    "  KorvuEnvSet --option KEY=VALUE\x81" "c     OKStep, VontaroRead \x82\xF0\x95\xCF\x8DX (change an option)",
    "  KorvuEnvSet --add GROUP KEY=VALUE\x81" "c  \x83O\x83\x8B\x81[\x83v\x82\xF0\x92\xC7\x89\xC1 (add a group: Type, Popularity, MinOdd needed)",
    "  KorvuEnvSet --reset GROUP           \x90i\x8Ds\x82\xF0\x96\xDF\x82\xB7: Step, Total, Bet \x82\xF0 0, Odd \x82\xF0 0.0 (reset the progression)",
    "  KorvuEnvSet --remove GROUP          \x83O\x83\x8B\x81[\x83v\x82\xF0\x8D\xED\x8F\x9C: \x93\xAF\x82\xB6\x96\xBC\x91O\x82\xCC\x83Z\x83N\x83V\x83\x87\x83\x93\x82\xB7\x82\xD7\x82\xC4 (remove a group, every section of its name)",
    "\x90\xDD\x92\xE8\x83t\x83@\x83" "C\x83\x8B (settings file): \x8E\xC0\x8Ds\x83t\x83@\x83" "C\x83\x8B\x82\xC6\x93\xAF\x82\xB6\x83t\x83H\x83\x8B\x83_\x82\xCC KorvuG.ini (KorvuG.ini beside the program)",
};

}  // namespace korvu::envtexts
