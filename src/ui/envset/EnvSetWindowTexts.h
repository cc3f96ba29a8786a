// The settings window's fixed texts, Shift-JIS bytes, Japanese first with
// English beside it. The comment above each constant gives its UTF-8
// reading; "%1", "%2", ... are filled in by Fill() (envset/EnvSetTexts.h).
#pragma once

#include <string_view>

#include "KorvuVersion.h"

namespace korvu::envwin {

// "KorvuEnvSet 設定 (settings) version 1.43", the project's version
inline constexpr std::string_view kWindowCaption =
    "KorvuEnvSet \x90\xDD\x92\xE8 (settings) version " KORVU_VERSION_TEXT;
// "グループ (groups)"
inline constexpr std::string_view kGroupsCaption = "\x83O\x83\x8B\x81[\x83v (groups)";
// "名前"
inline constexpr std::string_view kColName = "\x96\xBC\x91O";
// "有効"
inline constexpr std::string_view kColActive = "\x97L\x8C\xF8";
// "券種"
inline constexpr std::string_view kColType = "\x8C\x94\x8E\xED";
// "人気"
inline constexpr std::string_view kColPopularity = "\x90l\x8B" "C";
// "Plus"
inline constexpr std::string_view kColPlus = "Plus";
// "MinOdd"
inline constexpr std::string_view kColMinOdd = "MinOdd";
// "Maxstep"
inline constexpr std::string_view kColMaxstep = "Maxstep";
// "Step"
inline constexpr std::string_view kColStep = "Step";
// "Total"
inline constexpr std::string_view kColTotal = "Total";
// "Bet"
inline constexpr std::string_view kColBet = "Bet";
// "Odd"
inline constexpr std::string_view kColOdd = "Odd";
// "R"
inline constexpr std::string_view kColR = "R";
// "PN"
inline constexpr std::string_view kColPN = "PN";
// "有効"
inline constexpr std::string_view kOn = "\x97L\x8C\xF8";
// "停止"
inline constexpr std::string_view kOff = "\x92\xE2\x8E~";
// "グループ名 (name)"
inline constexpr std::string_view kLabelName = "\x83O\x83\x8B\x81[\x83v\x96\xBC (name)";
// "有効 (Active)"
inline constexpr std::string_view kLabelActive = "\x97L\x8C\xF8 (Active)";
// "券種 (Type)"
inline constexpr std::string_view kLabelType = "\x8C\x94\x8E\xED (Type)";
// "人気 (Popularity)"
inline constexpr std::string_view kLabelPopularity = "\x90l\x8B" "C (Popularity)";
// "利益 (Plus)"
inline constexpr std::string_view kLabelPlus = "\x97\x98\x89v (Plus)";
// "最低オッズ (MinOdd)"
inline constexpr std::string_view kLabelMinOdd = "\x8D\xC5\x92\xE1\x83I\x83" "b\x83Y (MinOdd)";
// "最大段 (Maxstep)"
inline constexpr std::string_view kLabelMaxstep = "\x8D\xC5\x91\xE5\x92i (Maxstep)";
// "残高 (PN)"
inline constexpr std::string_view kLabelPN = "\x8E" "c\x8D\x82 (PN)";
// "確認モード (OKStep)"
inline constexpr std::string_view kLabelOKStep = "\x8Am\x94" "F\x83\x82\x81[\x83h (OKStep)";
// the check boxes' own captions (a box with none shows no focus on Windows):
// "賭ける (stakes)", "実行前に確認 (ask first)"
inline constexpr std::string_view kCheckActive = "\x93q\x82\xAF\x82\xE9 (stakes)";
inline constexpr std::string_view kCheckOKStep = "\x8E\xC0\x8Ds\x91O\x82\xC9\x8Am\x94" "F (ask first)";
// "指示フォルダ (VontaroRead)"
inline constexpr std::string_view kLabelVontaroRead = "\x8Ew\x8E\xA6\x83t\x83H\x83\x8B\x83_ (VontaroRead)";
// "オプション (options)"
inline constexpr std::string_view kOptionsCaption = "\x83I\x83v\x83V\x83\x87\x83\x93 (options)";
// "追加 (add)"
inline constexpr std::string_view kButtonAdd = "\x92\xC7\x89\xC1 (add)";
// "適用 (apply)"
inline constexpr std::string_view kButtonApply = "\x93K\x97p (apply)";
// "有効/停止 (on/off)"
inline constexpr std::string_view kButtonToggle = "\x97L\x8C\xF8/\x92\xE2\x8E~ (on/off)";
// "進行リセット (reset)"
inline constexpr std::string_view kButtonReset = "\x90i\x8Ds\x83\x8A\x83Z\x83" "b\x83g (reset)";
// "残高を設定 (set PN)"
inline constexpr std::string_view kButtonBalance = "\x8E" "c\x8D\x82\x82\xF0\x90\xDD\x92\xE8 (set PN)";
// "参照... (browse)"
inline constexpr std::string_view kButtonBrowse = "\x8EQ\x8F\xC6... (browse)";
// "削除 (remove)"
inline constexpr std::string_view kButtonRemove = "\x8D\xED\x8F\x9C (remove)";
// findings in the file as read: "設定ファイルにパスの動作を変える問題が %1 件あります。KorvuEnvSet --check で一覧を表示します"
inline constexpr std::string_view kFileHasProblems = "\x90\xDD\x92\xE8\x83t\x83@\x83" "C\x83\x8B\x82\xC9\x83p\x83X\x82\xCC\x93\xAE\x8D\xEC\x82\xF0\x95\xCF\x82\xA6\x82\xE9\x96\xE2\x91\xE8\x82\xAA %1 \x8C\x8F\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81" "BKorvuEnvSet --check \x82\xC5\x88\xEA\x97\x97\x82\xF0\x95\x5C\x8E\xA6\x82\xB5\x82\xDC\x82\xB7 (%1 problems in the settings file change what a pass does; KorvuEnvSet --check lists them)";
// a changed name on an existing group: "グループの名前は変えられません。この名前の新しいグループは 追加 で作ります (a group cannot be renamed; Add makes a new group of this name)"
inline constexpr std::string_view kNoRename = "\x83O\x83\x8B\x81[\x83v\x82\xCC\x96\xBC\x91O\x82\xCD\x95\xCF\x82\xA6\x82\xE7\x82\xEA\x82\xDC\x82\xB9\x82\xF1\x81" "B\x82\xB1\x82\xCC\x96\xBC\x91O\x82\xCC\x90V\x82\xB5\x82\xA2\x83O\x83\x8B\x81[\x83v\x82\xCD \x92\xC7\x89\xC1 \x82\xC5\x8D\xEC\x82\xE8\x82\xDC\x82\xB7 (a group cannot be renamed; Add makes a new group of this name)";
// "履歴 (history)"
inline constexpr std::string_view kButtonHistory = "\x97\x9A\x97\xF0 (history)";
// the history window's caption: "KorvuEnvSet: [Group%1] の履歴 (history)"
inline constexpr std::string_view kHistoryCaption = "KorvuEnvSet: [Group%1] \x82\xCC\x97\x9A\x97\xF0 (history)";
// the history chart's title: "残高 (PN)"
inline constexpr std::string_view kHistoryBalance = "\x8E" "c\x8D\x82 (PN)";
// "保存 (save)"
inline constexpr std::string_view kButtonSave = "\x95\xDB\x91\xB6 (save)";
// "閉じる (close)"
inline constexpr std::string_view kButtonClose = "\x95\xC2\x82\xB6\x82\xE9 (close)";
// "単勝"
inline constexpr std::string_view kTanshou = "\x92P\x8F\x9F";
// "複勝"
inline constexpr std::string_view kFukushou = "\x95\xA1\x8F\x9F";
// "枠連"
inline constexpr std::string_view kWakuren = "\x98g\x98" "A";
// "馬連"
inline constexpr std::string_view kUmaren = "\x94n\x98" "A";
// "ワイド"
inline constexpr std::string_view kWide = "\x83\x8F\x83" "C\x83h";
// "グループ '%1' の進行を 0 に戻します。失われる値 (lost): Step %2, Total %3, Bet %4, Odd %5。よろしいですか? (reset the progression?)"
inline constexpr std::string_view kConfirmReset = "\x83O\x83\x8B\x81[\x83v '%1' \x82\xCC\x90i\x8Ds\x82\xF0 0 \x82\xC9\x96\xDF\x82\xB5\x82\xDC\x82\xB7\x81" "B\x8E\xB8\x82\xED\x82\xEA\x82\xE9\x92l (lost): Step %2, Total %3, Bet %4, Odd %5\x81" "B\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9? (reset the progression?)";
// "グループ '%1' を削除します。失われる進行と残高 (lost): Step %2, Total %3, Bet %4, Odd %5, R %6, PN %7。よろしいですか? (remove the group?)"
inline constexpr std::string_view kConfirmRemove = "\x83O\x83\x8B\x81[\x83v '%1' \x82\xF0\x8D\xED\x8F\x9C\x82\xB5\x82\xDC\x82\xB7\x81" "B\x8E\xB8\x82\xED\x82\xEA\x82\xE9\x90i\x8Ds\x82\xC6\x8E" "c\x8D\x82 (lost): Step %2, Total %3, Bet %4, Odd %5, R %6, PN %7\x81" "B\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9? (remove the group?)";
// "グループ '%1' は保存すると削除されます (removed when you save)"
inline constexpr std::string_view kRemovedOnSave = "\x83O\x83\x8B\x81[\x83v '%1' \x82\xCD\x95\xDB\x91\xB6\x82\xB7\x82\xE9\x82\xC6\x8D\xED\x8F\x9C\x82\xB3\x82\xEA\x82\xDC\x82\xB7 (removed when you save)";
// "変更は保存されていません。保存せずに閉じますか? (close without saving the changes?)"
inline constexpr std::string_view kConfirmDiscard = "\x95\xCF\x8DX\x82\xCD\x95\xDB\x91\xB6\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81" "B\x95\xDB\x91\xB6\x82\xB9\x82\xB8\x82\xC9\x95\xC2\x82\xB6\x82\xDC\x82\xB7\x82\xA9? (close without saving the changes?)";
// "%1\n'%2' にしますか? (use '%2'?)"
inline constexpr std::string_view kOfferSeparator = "%1\n'%2' \x82\xC9\x82\xB5\x82\xDC\x82\xB7\x82\xA9? (use '%2'?)";
// "保存できませんでした。設定ファイルが読み込んだ後に変わりました。何も保存せず、読み込み直しました (the settings file changed since it was read: nothing was saved, the file was read anew)"
inline constexpr std::string_view kRefusedReloaded = "\x95\xDB\x91\xB6\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81" "B\x90\xDD\x92\xE8\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x93\xC7\x82\xDD\x8D\x9E\x82\xF1\x82\xBE\x8C\xE3\x82\xC9\x95\xCF\x82\xED\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81" "B\x89\xBD\x82\xE0\x95\xDB\x91\xB6\x82\xB9\x82\xB8\x81" "A\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x92\xBC\x82\xB5\x82\xDC\x82\xB5\x82\xBD (the settings file changed since it was read: nothing was saved, the file was read anew)";
// "理由が示された値を直してください。保存はその後です (correct the values marked with a reason, then save)"
inline constexpr std::string_view kFixFields = "\x97\x9D\x97R\x82\xAA\x8E\xA6\x82\xB3\x82\xEA\x82\xBD\x92l\x82\xF0\x92\xBC\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B\x95\xDB\x91\xB6\x82\xCD\x82\xBB\x82\xCC\x8C\xE3\x82\xC5\x82\xB7 (correct the values marked with a reason, then save)";
// "グループが選ばれていません (no group selected)"
inline constexpr std::string_view kNoGroupSelected = "\x83O\x83\x8B\x81[\x83v\x82\xAA\x91I\x82\xCE\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1 (no group selected)";
// "新しいグループ '%1': 券種, 人気, 最低オッズを入れて適用してください (enter Type, Popularity and MinOdd, then apply)"
inline constexpr std::string_view kNewGroupNeeds = "\x90V\x82\xB5\x82\xA2\x83O\x83\x8B\x81[\x83v '%1': \x8C\x94\x8E\xED, \x90l\x8B" "C, \x8D\xC5\x92\xE1\x83I\x83" "b\x83Y\x82\xF0\x93\xFC\x82\xEA\x82\xC4\x93K\x97p\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 (enter Type, Popularity and MinOdd, then apply)";
// "指示フォルダを選んでください (choose the instruction folder)"
inline constexpr std::string_view kChooseFolder = "\x8Ew\x8E\xA6\x83t\x83H\x83\x8B\x83_\x82\xF0\x91I\x82\xF1\x82\xC5\x82\xAD\x82\xBE\x82\xB3\x82\xA2 (choose the instruction folder)";
// "変更あり (changed, not saved)"
inline constexpr std::string_view kChanged = "\x95\xCF\x8DX\x82\xA0\x82\xE8 (changed, not saved)";

// The risk page.
// "リスク (risk)..."
inline constexpr std::string_view kButtonRisk = "\x83\x8A\x83X\x83N (risk)...";
// "設定に戻る (settings)"
inline constexpr std::string_view kButtonSettings = "\x90\xDD\x92\xE8\x82\xC9\x96\xDF\x82\xE9 (settings)";
// "資金 (bankroll)"
inline constexpr std::string_view kLabelBankroll = "\x8E\x91\x8B\xE0 (bankroll)";
// "空欄=残高 (blank=balance)"
inline constexpr std::string_view kBankrollHint = "\x8B\xF3\x97\x93=\x8E" "c\x8D\x82 (blank=balance)";
// "日数 (days)"
inline constexpr std::string_view kLabelDays = "\x93\xFA\x90\x94 (days)";
// "1日のレース数 (races a day)"
inline constexpr std::string_view kLabelRacesPerDay = "1\x93\xFA\x82\xCC\x83\x8C\x81[\x83X\x90\x94 (races a day)";
// "勝って終わる確率 (ending ahead)"
inline constexpr std::string_view kFigureAhead = "\x8F\x9F\x82\xC1\x82\xC4\x8FI\x82\xED\x82\xE9\x8Am\x97\xA6 (ending ahead)";
// "最終残高の中央値 (median final)"
inline constexpr std::string_view kFigureMedian = "\x8D\xC5\x8FI\x8E" "c\x8D\x82\x82\xCC\x92\x86\x89\x9B\x92l (median final)";
// "期待損失 (expected loss)"
inline constexpr std::string_view kFigureLoss = "\x8A\xFA\x91\xD2\x91\xB9\x8E\xB8 (expected loss)";
// "最大の賭け金 (largest stake)"
inline constexpr std::string_view kFigureLargestStake = "\x8D\xC5\x91\xE5\x82\xCC\x93q\x82\xAF\x8B\xE0 (largest stake)";
// "最長の連敗 (longest misses)"
inline constexpr std::string_view kFigureLongestMisses = "\x8D\xC5\x92\xB7\x82\xCC\x98" "A\x94s (longest misses)";
// "レポート (report)..."
inline constexpr std::string_view kButtonReport = "\x83\x8C\x83|\x81[\x83g (report)...";
// "中止 (cancel)"
inline constexpr std::string_view kButtonCancel = "\x92\x86\x8E~ (cancel)";
// "破産確率と資金 (ruin against bankroll)"
inline constexpr std::string_view kRiskChartTitle = "\x94j\x8EY\x8Am\x97\xA6\x82\xC6\x8E\x91\x8B\xE0 (ruin against bankroll)";
// "残高"
inline constexpr std::string_view kWordBalance = "\x8E" "c\x8D\x82";
// "資金"
inline constexpr std::string_view kWordBankroll = "\x8E\x91\x8B\xE0";
// "この設定で1シーズン（%1日）続けると、%2 %3 円を使い切る確率は %4（%5〜%6）です (the chance that a season of %1 days uses up %3 yen)"
inline constexpr std::string_view kRiskSummary = "\x82\xB1\x82\xCC\x90\xDD\x92\xE8\x82\xC5" "1\x83V\x81[\x83Y\x83\x93\x81i%1\x93\xFA\x81j\x91\xB1\x82\xAF\x82\xE9\x82\xC6\x81" "A%2 %3 \x89~\x82\xF0\x8Eg\x82\xA2\x90\xD8\x82\xE9\x8Am\x97\xA6\x82\xCD %4\x81i%5\x81`%6\x81j\x82\xC5\x82\xB7 (the chance that a season of %1 days uses up %3 yen)";
// "破産確率を 5% に抑える残高は %1、1% に抑える残高は %2 です (the balance for a 5% and for a 1% chance)"
inline constexpr std::string_view kRiskKeep = "\x94j\x8EY\x8Am\x97\xA6\x82\xF0 5% \x82\xC9\x97}\x82\xA6\x82\xE9\x8E" "c\x8D\x82\x82\xCD %1\x81" "A1% \x82\xC9\x97}\x82\xA6\x82\xE9\x8E" "c\x8D\x82\x82\xCD %2 \x82\xC5\x82\xB7 (the balance for a 5% and for a 1% chance)";
// "32ビットの範囲を超える額 (beyond the 32-bit range)"
inline constexpr std::string_view kRiskBeyond = "32\x83r\x83" "b\x83g\x82\xCC\x94\xCD\x88\xCD\x82\xF0\x92\xB4\x82\xA6\x82\xE9\x8Az (beyond the 32-bit range)";
// "32ビット超 (beyond)"
inline constexpr std::string_view kRiskBeyondShort = "32\x83r\x83" "b\x83g\x92\xB4 (beyond)";
// "%1 円（%2〜%3）"
inline constexpr std::string_view kRiskAmount = "%1 \x89~\x81i%2\x81`%3\x81j";
// "上限不明"
inline constexpr std::string_view kRiskOpenEnd = "\x8F\xE3\x8C\xC0\x95s\x96\xBE";
// "%1 シーズンが korvu の拒否するパスで終わりました (%1 seasons ended in a pass korvu refuses)"
inline constexpr std::string_view kRiskRefused = "%1 \x83V\x81[\x83Y\x83\x93\x82\xAA korvu \x82\xCC\x8B\x91\x94\xDB\x82\xB7\x82\xE9\x83p\x83X\x82\xC5\x8FI\x82\xED\x82\xE8\x82\xDC\x82\xB5\x82\xBD (%1 seasons ended in a pass korvu refuses)";
// "推定不能 (unreliable)"
inline constexpr std::string_view kRiskUnreliable = "\x90\x84\x92\xE8\x95s\x94\\ (unreliable)";
// "%1 円"
inline constexpr std::string_view kRiskYen = "%1 \x89~";
// "%1 回"
inline constexpr std::string_view kRiskRaces = "%1 \x89\xF1";
// "計算中 %1% (running)、これまで %2 シーズン (seasons so far)"
inline constexpr std::string_view kRiskRunning = "\x8Cv\x8EZ\x92\x86 %1% (running)\x81" "A\x82\xB1\x82\xEA\x82\xDC\x82\xC5 %2 \x83V\x81[\x83Y\x83\x93 (seasons so far)";
// "計算中 %1% (running)"
inline constexpr std::string_view kRiskStarting = "\x8Cv\x8EZ\x92\x86 %1% (running)";
// "%1 シーズンから計算しました (from %1 seasons)"
inline constexpr std::string_view kRiskDone = "%1 \x83V\x81[\x83Y\x83\x93\x82\xA9\x82\xE7\x8Cv\x8EZ\x82\xB5\x82\xDC\x82\xB5\x82\xBD (from %1 seasons)";
// "中止しました (cancelled)"
inline constexpr std::string_view kRiskCancelled = "\x92\x86\x8E~\x82\xB5\x82\xDC\x82\xB5\x82\xBD (cancelled)";
// "中止しました。%1 シーズンの結果です (cancelled; from %1 seasons)"
inline constexpr std::string_view kRiskCancelledAfter = "\x92\x86\x8E~\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B%1 \x83V\x81[\x83Y\x83\x93\x82\xCC\x8C\x8B\x89\xCA\x82\xC5\x82\xB7 (cancelled; from %1 seasons)";
// "資金は 1 以上の整数で入れてください (the bankroll: a whole number from 1)"
inline constexpr std::string_view kRiskBadBankroll = "\x8E\x91\x8B\xE0\x82\xCD 1 \x88\xC8\x8F\xE3\x82\xCC\x90\xAE\x90\x94\x82\xC5\x93\xFC\x82\xEA\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 (the bankroll: a whole number from 1)";
// "日数は 1 から %1 までの整数で入れてください (days: a whole number from 1 to %1)"
inline constexpr std::string_view kRiskBadDays = "\x93\xFA\x90\x94\x82\xCD 1 \x82\xA9\x82\xE7 %1 \x82\xDC\x82\xC5\x82\xCC\x90\xAE\x90\x94\x82\xC5\x93\xFC\x82\xEA\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 (days: a whole number from 1 to %1)";
// "1日のレース数は 1 から %1 までの整数で入れてください (races a day: 1 to %1)"
inline constexpr std::string_view kRiskBadRaces = "1\x93\xFA\x82\xCC\x83\x8C\x81[\x83X\x90\x94\x82\xCD 1 \x82\xA9\x82\xE7 %1 \x82\xDC\x82\xC5\x82\xCC\x90\xAE\x90\x94\x82\xC5\x93\xFC\x82\xEA\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 (races a day: 1 to %1)";
// "設定ページで理由が示された値を直してください (correct the values marked on the settings page)"
inline constexpr std::string_view kRiskFixFields = "\x90\xDD\x92\xE8\x83y\x81[\x83W\x82\xC5\x97\x9D\x97R\x82\xAA\x8E\xA6\x82\xB3\x82\xEA\x82\xBD\x92l\x82\xF0\x92\xBC\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 (correct the values marked on the settings page)";
// "レポートを書きました (report written): %1"
inline constexpr std::string_view kRiskReportWritten = "\x83\x8C\x83|\x81[\x83g\x82\xF0\x8F\x91\x82\xAB\x82\xDC\x82\xB5\x82\xBD (report written): %1";
// "ブラウザを起動できませんでした (no browser could be started): %1"
inline constexpr std::string_view kRiskNoBrowser = "\x83u\x83\x89\x83" "E\x83U\x82\xF0\x8BN\x93\xAE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD (no browser could be started): %1";
// "まだ結果がありません (no figures yet)"
inline constexpr std::string_view kRiskNoFigures = "\x82\xDC\x82\xBE\x8C\x8B\x89\xCA\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (no figures yet)";
// "レポートを書いています (writing the report): %1"
inline constexpr std::string_view kRiskWritingReport = "\x83\x8C\x83|\x81[\x83g\x82\xF0\x8F\x91\x82\xA2\x82\xC4\x82\xA2\x82\xDC\x82\xB7 (writing the report): %1";

}  // namespace korvu::envwin
