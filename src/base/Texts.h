// The system's fixed texts, kept in one place as Shift-JIS bytes.
//
// Each constant is the exact byte string that the system writes or shows; the
// comment above it gives its UTF-8 reading. Messages with "%s" are patterns
// for Format().
#pragma once

#include <string>
#include <string_view>

namespace korvu {

// Replaces the first "%s" of pattern by arg.
std::string Format(std::string_view pattern, std::string_view arg);

}  // namespace korvu

namespace korvu::texts {

// conversion error of the integer rule: "'%s' は整数ではありません"
inline constexpr std::string_view kNotAnInteger = "'%s' \x82\xCD\x90\xAE\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// conversion error of the decimal rule: "'%s' は浮動小数点数ではありません"
inline constexpr std::string_view kNotADecimal = "'%s' \x82\xCD\x95\x82\x93\xAE\x8F\xAC\x90\x94\x93_\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// settings file write refused: "%s に書き込めません"
inline constexpr std::string_view kCannotWrite = "%s \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1";
// settings file exists but cannot be read: "%s を読み込めません"
inline constexpr std::string_view kCannotRead = "%s \x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1";
// instruction file cannot be created: "ファイル %s を作成できません"
inline constexpr std::string_view kCannotCreate = "\x83t\x83@\x83" "C\x83\x8B %s \x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
// instruction file written short: "ストリームへの書き込みエラー"
inline constexpr std::string_view kStreamWriteError = "\x83X\x83g\x83\x8A\x81[\x83\x80\x82\xD6\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x83G\x83\x89\x81[";
// floating-point division by zero: "0 による浮動小数点数除算"
inline constexpr std::string_view kZeroDivide = "0 \x82\xC9\x82\xE6\x82\xE9\x95\x82\x93\xAE\x8F\xAC\x90\x94\x93_\x90\x94\x8F\x9C\x8EZ";
// invalid floating-point operation: "不正な浮動小数点数演算命令"
inline constexpr std::string_view kInvalidOp = "\x95s\x90\xB3\x82\xC8\x95\x82\x93\xAE\x8F\xAC\x90\x94\x93_\x90\x94\x89\x89\x8EZ\x96\xBD\x97\xDF";
// floating-point overflow: "浮動小数点数のオーバーフロー"
inline constexpr std::string_view kOverflow = "\x95\x82\x93\xAE\x8F\xAC\x90\x94\x93_\x90\x94\x82\xCC\x83I\x81[\x83o\x81[\x83t\x83\x8D\x81[";
// argument holds a byte that would change a file name or line: "'%s' には使えない文字が含まれています"
inline constexpr std::string_view kForbiddenChars = "'%s' \x82\xC9\x82\xCD\x8Eg\x82\xA6\x82\xC8\x82\xA2\x95\xB6\x8E\x9A\x82\xAA\x8A\xDC\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
// group Type outside the bet-type table: "'%s' は券種 (T, F, W, U, K) ではありません"
inline constexpr std::string_view kNotABetType = "'%s' \x82\xCD\x8C\x94\x8E\xED (T, F, W, U, K) \x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// an amount or counter would leave the signed 32-bit range: "%s は整数の範囲 (-2147483648 から 2147483647) を超えています"
inline constexpr std::string_view kOutOfRange = "%s \x82\xCD\x90\xAE\x90\x94\x82\xCC\x94\xCD\x88\xCD (-2147483648 \x82\xA9\x82\xE7 2147483647) \x82\xF0\x92\xB4\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
// confirm mode without a window that can confirm: "確認画面を表示できないため実行できません"
inline constexpr std::string_view kNoWindow = "\x8Am\x94" "F\x89\xE6\x96\xCA\x82\xF0\x95\\\x8E\xA6\x82\xC5\x82\xAB\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x8E\xC0\x8Ds\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
// the confirmation window's program ended before the user chose: "確認画面のプログラムが終了しました。何も記帳していません"
inline constexpr std::string_view kWindowLost = "\x8Am\x94" "F\x89\xE6\x96\xCA\x82\xCC\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xAA\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B\x89\xBD\x82\xE0\x8BL\x92\xA0\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";
// commit refused after a failed start-up computation: "起動時の計算が失敗したため実行できません"
inline constexpr std::string_view kStartupFailed = "\x8BN\x93\xAE\x8E\x9E\x82\xCC\x8Cv\x8EZ\x82\xAA\x8E\xB8\x94s\x82\xB5\x82\xBD\x82\xBD\x82\xDF\x8E\xC0\x8Ds\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
// the process ran out of memory: "メモリが不足しています"
inline constexpr std::string_view kOutOfMemory = "\x83\x81\x83\x82\x83\x8A\x82\xAA\x95s\x91\xAB\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
// a failure that is none of the system's own: "予期しないエラーが発生しました"
inline constexpr std::string_view kUnexpectedError = "\x97\\\x8A\xFA\x82\xB5\x82\xC8\x82\xA2\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// the same, with the failure's own description: "予期しないエラーが発生しました: %s"
inline constexpr std::string_view kUnexpectedErrorWith = "\x97\\\x8A\xFA\x82\xB5\x82\xC8\x82\xA2\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD: %s";
// judgement: hit: "的中"
inline constexpr std::string_view kHit = "\x93I\x92\x86";
// judgement: refund: "返還"
inline constexpr std::string_view kRefund = "\x95\xD4\x8A\xD2";
// judgement: not judged: "未判定"
inline constexpr std::string_view kUnjudged = "\x96\xA2\x94\xBB\x92\xE8";
// judgement: miss: "不的中"
inline constexpr std::string_view kMiss = "\x95s\x93I\x92\x86";
// no odds offered: "なし"
inline constexpr std::string_view kNoOdds = "\x82\xC8\x82\xB5";
// bet type name: win: "単勝        "
inline constexpr std::string_view kNameT = "\x92P\x8F\x9F        ";
// bet type name: place: "複勝        "
inline constexpr std::string_view kNameF = "\x95\xA1\x8F\x9F        ";
// bet type name: bracket quinella: "枠連        "
inline constexpr std::string_view kNameW = "\x98g\x98" "A        ";
// bet type name: quinella: "馬連        "
inline constexpr std::string_view kNameU = "\x94n\x98" "A        ";
// bet type name: wide: "ワイド      "
inline constexpr std::string_view kNameK = "\x83\x8F\x83" "C\x83h      ";
// instruction line 1 caption: "投票項目入力"
inline constexpr std::string_view kVoteCaption = "\x93\x8A\x95[\x8D\x80\x96\xDA\x93\xFC\x97\xCD";
// instruction line 2 trailer word: "投票"
inline constexpr std::string_view kVoteWord = "\x93\x8A\x95[";
// the settings file stayed locked by another program: "%s は他のプログラムが使用中です (%s 秒待ちました)。何も記帳していません"
inline constexpr std::string_view kSettingsBusy = "%s \x82\xCD\x91\xBC\x82\xCC\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xAA\x8Eg\x97p\x92\x86\x82\xC5\x82\xB7 (%s \x95" "b\x91\xD2\x82\xBF\x82\xDC\x82\xB5\x82\xBD)\x81" "B\x89\xBD\x82\xE0\x8BL\x92\xA0\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";
// the settings file starts with a byte-order mark: "%s は Shift-JIS で保存してください (UTF-8 または UTF-16 の BOM が付いています)。何も書き込んでいません"
inline constexpr std::string_view kNotShiftJis = "%s \x82\xCD Shift-JIS \x82\xC5\x95\xDB\x91\xB6\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 (UTF-8 \x82\xDC\x82\xBD\x82\xCD UTF-16 \x82\xCC BOM \x82\xAA\x95t\x82\xA2\x82\xC4\x82\xA2\x82\xDC\x82\xB7)\x81" "B\x89\xBD\x82\xE0\x8F\x91\x82\xAB\x8D\x9E\x82\xF1\x82\xC5\x82\xA2\x82\xDC\x82\xB9\x82\xF1";
// a repeat of the group's last booked pass: "[%s] のこのパスは記帳済みです (前回と同じ引数)。何も記帳していません"
inline constexpr std::string_view kRepeatPass = "[%s] \x82\xCC\x82\xB1\x82\xCC\x83p\x83X\x82\xCD\x8BL\x92\xA0\x8D\xCF\x82\xDD\x82\xC5\x82\xB7 (\x91O\x89\xF1\x82\xC6\x93\xAF\x82\xB6\x88\xF8\x90\x94)\x81" "B\x89\xBD\x82\xE0\x8BL\x92\xA0\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";
// the group changed between the read and the commit: "[%s] は読み込んだ後に変更されました (%s)。何も記帳していません。このレースをもう一度実行してください"
inline constexpr std::string_view kSectionChanged = "[%s] \x82\xCD\x93\xC7\x82\xDD\x8D\x9E\x82\xF1\x82\xBE\x8C\xE3\x82\xC9\x95\xCF\x8DX\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD (%s)\x81" "B\x89\xBD\x82\xE0\x8BL\x92\xA0\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81" "B\x82\xB1\x82\xCC\x83\x8C\x81[\x83X\x82\xF0\x82\xE0\x82\xA4\x88\xEA\x93x\x8E\xC0\x8Ds\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";
// a group name that Windows keeps for a device: "'%s' は Windows の予約名のためグループ名に使えません"
inline constexpr std::string_view kReservedName = "'%s' \x82\xCD Windows \x82\xCC\x97\x5C\x96\xF1\x96\xBC\x82\xCC\x82\xBD\x82\xDF\x83O\x83\x8B\x81[\x83v\x96\xBC\x82\xC9\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1";
// journal note of a booking that never reached the settings file: "番号 %s の記帳は設定ファイルに届きませんでした"
inline constexpr std::string_view kVoidNote = "\x94\xD4\x8D\x86 %s \x82\xCC\x8BL\x92\xA0\x82\xCD\x90\xDD\x92\xE8\x83t\x83@\x83" "C\x83\x8B\x82\xC9\x93\xCD\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD";
// journal note of a booking whose instruction file was never placed: "番号 %s の記帳の指示ファイルは置かれませんでした。投票を確かめてください"
inline constexpr std::string_view kUnplacedNote = "\x94\xD4\x8D\x86 %s \x82\xCC\x8BL\x92\xA0\x82\xCC\x8Ew\x8E\xA6\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x92u\x82\xA9\x82\xEA\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81" "B\x93\x8A\x95[\x82\xF0\x8Am\x82\xA9\x82\xDF\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";
// journal note of a booking taken back: "指示ファイルを置けなかったため記帳を取り消しました"
inline constexpr std::string_view kRolledBackNote = "\x8Ew\x8E\xA6\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x92u\x82\xAF\x82\xC8\x82\xA9\x82\xC1\x82\xBD\x82\xBD\x82\xDF\x8BL\x92\xA0\x82\xF0\x8E\xE6\x82\xE8\x8F\xC1\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

// The journal's kinds of line (JournalKind), as its 区分 column writes them.
// 繰越
inline constexpr std::string_view kJournalCarried = "\x8CJ\x89z";
// 記帳
inline constexpr std::string_view kJournalCommit = "\x8BL\x92\xA0";
// 日締め
inline constexpr std::string_view kJournalDayEnd = "\x93\xFA\x92\xF7\x82\xDF";
// 重複
inline constexpr std::string_view kJournalRepeat = "\x8F" "d\x95\xA1";
// 拒否
inline constexpr std::string_view kJournalRefused = "\x8B\x91\x94\xDB";
// 取消
inline constexpr std::string_view kJournalRolledBack = "\x8E\xE6\x8F\xC1";
// 未完
inline constexpr std::string_view kJournalVoid = "\x96\xA2\x8A\xAE";
// 未投票
inline constexpr std::string_view kJournalUnplaced = "\x96\xA2\x93\x8A\x95[";
// 設定
inline constexpr std::string_view kJournalSettings = "\x90\xDD\x92\xE8";
// 削除
inline constexpr std::string_view kJournalRemoved = "\x8D\xED\x8F\x9C";
// the journal's header row: No,日時,プログラム,グループ,区分,$r,$R,$h,オッズ,精算,払戻,賭け金,R,Step,Total,Bet,Odd,PN,指示ファイル,LastPass,備考
inline constexpr std::string_view kJournalHeader = "No,\x93\xFA\x8E\x9E,\x83v\x83\x8D\x83O\x83\x89\x83\x80,\x83O\x83\x8B\x81[\x83v,\x8B\xE6\x95\xAA,$r,$R,$h,\x83I\x83" "b\x83Y,\x90\xB8\x8EZ,\x95\xA5\x96\xDF,\x93q\x82\xAF\x8B\xE0,R,Step,Total,Bet,Odd,PN,\x8Ew\x8E\xA6\x83t\x83@\x83" "C\x83\x8B,LastPass,\x94\xF5\x8Dl";

// Plain ASCII texts of the system.
inline constexpr std::string_view kSkip = "Skip";
inline constexpr std::string_view kTrue = "True";
inline constexpr std::string_view kFalse = "False";
inline constexpr std::string_view kStop = "stop";
inline constexpr std::string_view kNonstop = "nonstop";
inline constexpr std::string_view kSettingsFileName = "KorvuG.ini";
inline constexpr std::string_view kSettingsProgramName = "KorvuEnvSet.exe";
inline constexpr std::string_view kGroupPrefix = "Group";

}  // namespace korvu::texts
