// The risk view's fixed texts (Risk.cpp, the window's risk view, KorvuEnvSet
// --risk): Shift-JIS bytes, Japanese first with English beside it, each with
// its UTF-8 reading above it. "%1", "%2", ... are filled in by Fill().
#pragma once

#include <string_view>

namespace korvu::risktexts {

// "この設定で1シーズン（%1日、1日 %2 レース）続けると、残高 %3 円を使い切る確率は %4（%5〜%6）です (with these settings, one season of %1 days of %2 races uses up a bankroll of %3 yen with a probability of %4, 95% interval %5 to %6)"
inline constexpr std::string_view kRiskHeadline = "\x82\xB1\x82\xCC\x90\xDD\x92\xE8\x82\xC5" "1\x83V\x81[\x83Y\x83\x93\x81i%1\x93\xFA\x81" "A1\x93\xFA %2 \x83\x8C\x81[\x83X\x81j\x91\xB1\x82\xAF\x82\xE9\x82\xC6\x81" "A\x8E" "c\x8D\x82 %3 \x89~\x82\xF0\x8Eg\x82\xA2\x90\xD8\x82\xE9\x8Am\x97\xA6\x82\xCD %4\x81i%5\x81`%6\x81j\x82\xC5\x82\xB7 (with these settings, one season of %1 days of %2 races uses up a bankroll of %3 yen with a probability of %4, 95% interval %5 to %6)";
// "破産確率を %1 に抑える残高: %2 円 (95%区間 %3〜%4) (the bankroll that keeps the probability of ruin at %1: %2 yen, 95% interval %3 to %4)"
inline constexpr std::string_view kRiskBankrollFor = "\x94j\x8EY\x8Am\x97\xA6\x82\xF0 %1 \x82\xC9\x97}\x82\xA6\x82\xE9\x8E" "c\x8D\x82: %2 \x89~ (95%\x8B\xE6\x8A\xD4 %3\x81`%4) (the bankroll that keeps the probability of ruin at %1: %2 yen, 95% interval %3 to %4)";
// "破産確率を %1 に抑える残高: 32 ビットの範囲を超えるため計算できません (the bankroll for a probability of ruin of %1: cannot be computed, beyond the 32-bit range)"
inline constexpr std::string_view kRiskBankrollBeyond = "\x94j\x8EY\x8Am\x97\xA6\x82\xF0 %1 \x82\xC9\x97}\x82\xA6\x82\xE9\x8E" "c\x8D\x82: 32 \x83r\x83" "b\x83g\x82\xCC\x94\xCD\x88\xCD\x82\xF0\x92\xB4\x82\xA6\x82\xE9\x82\xBD\x82\xDF\x8Cv\x8EZ\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1 (the bankroll for a probability of ruin of %1: cannot be computed, beyond the 32-bit range)";
// "最悪のシーズンの %1 円より上 (above the worst season's %1)"
inline constexpr std::string_view kRiskAboveWorst = "\x8D\xC5\x88\xAB\x82\xCC\x83V\x81[\x83Y\x83\x93\x82\xCC %1 \x89~\x82\xE6\x82\xE8\x8F\xE3 (above the worst season's %1)";
// "32 ビットの範囲外 (beyond the 32-bit range)"
inline constexpr std::string_view kRiskBeyondRange = "32 \x83r\x83" "b\x83g\x82\xCC\x94\xCD\x88\xCD\x8AO (beyond the 32-bit range)";
// "シーズンを勝ちで終える確率: %1 (%2〜%3) (chance of ending the season ahead, with every stake covered however deep)"
inline constexpr std::string_view kRiskAhead = "\x83V\x81[\x83Y\x83\x93\x82\xF0\x8F\x9F\x82\xBF\x82\xC5\x8FI\x82\xA6\x82\xE9\x8Am\x97\xA6: %1 (%2\x81`%3) (chance of ending the season ahead, with every stake covered however deep)";
// "最終残高の中央値: %1 円 (median final balance: %1 yen)"
inline constexpr std::string_view kRiskMedian = "\x8D\xC5\x8FI\x8E" "c\x8D\x82\x82\xCC\x92\x86\x89\x9B\x92l: %1 \x89~ (median final balance: %1 yen)";
// "期待損益: 1シーズン %1 円 (95%区間 %2〜%3) (expected profit per season: %1 yen, 95% interval %2 to %3)"
inline constexpr std::string_view kRiskProfit = "\x8A\xFA\x91\xD2\x91\xB9\x89v: 1\x83V\x81[\x83Y\x83\x93 %1 \x89~ (95%\x8B\xE6\x8A\xD4 %2\x81`%3) (expected profit per season: %1 yen, 95% interval %2 to %3)";
// "期待損益: 1シーズン %1 円 (信頼できない: %2 シーズンのうち最も大きい %3 シーズンが%4のばらつきの %5 を占め、95%区間を出せません) (expected profit per season: %1 yen; unreliable: the largest %3 of %2 seasons carry %5 of the spread of %6, too few for a 95% interval)"
inline constexpr std::string_view kRiskProfitUnreliable = "\x8A\xFA\x91\xD2\x91\xB9\x89v: 1\x83V\x81[\x83Y\x83\x93 %1 \x89~ (\x90M\x97\x8A\x82\xC5\x82\xAB\x82\xC8\x82\xA2: %2 \x83V\x81[\x83Y\x83\x93\x82\xCC\x82\xA4\x82\xBF\x8D\xC5\x82\xE0\x91\xE5\x82\xAB\x82\xA2 %3 \x83V\x81[\x83Y\x83\x93\x82\xAA%4\x82\xCC\x82\xCE\x82\xE7\x82\xC2\x82\xAB\x82\xCC %5 \x82\xF0\x90\xE8\x82\xDF\x81" "A95%\x8B\xE6\x8A\xD4\x82\xF0\x8Fo\x82\xB9\x82\xDC\x82\xB9\x82\xF1) (expected profit per season: %1 yen; unreliable: the largest %3 of %2 seasons carry %5 of the spread of %6, too few for a 95% interval)";
// "賭け金"
inline constexpr std::string_view kRiskOfStakesJa = "\x93q\x82\xAF\x8B\xE0";
// "the seasons' stakes"
inline constexpr std::string_view kRiskOfStakesEn = "the seasons' stakes";
// "損益"
inline constexpr std::string_view kRiskOfProfitsJa = "\x91\xB9\x89v";
// "the seasons' profits"
inline constexpr std::string_view kRiskOfProfitsEn = "the seasons' profits";
// "最大賭け金: %1 円 (largest stake: %1 yen)"
inline constexpr std::string_view kRiskLargestStake = "\x8D\xC5\x91\xE5\x93q\x82\xAF\x8B\xE0: %1 \x89~ (largest stake: %1 yen)";
// "最大賭け金: 32 ビットの範囲外、korvu は計算できません (largest stake: beyond the 32-bit range, korvu cannot compute it)"
inline constexpr std::string_view kRiskLargestStakeBeyond = "\x8D\xC5\x91\xE5\x93q\x82\xAF\x8B\xE0: 32 \x83r\x83" "b\x83g\x82\xCC\x94\xCD\x88\xCD\x8AO\x81" "Akorvu \x82\xCD\x8Cv\x8EZ\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1 (largest stake: beyond the 32-bit range, korvu cannot compute it)";
// "最長連敗: %1 レース (longest run of misses: %1 races)"
inline constexpr std::string_view kRiskLongestMisses = "\x8D\xC5\x92\xB7\x98" "A\x94s: %1 \x83\x8C\x81[\x83X (longest run of misses: %1 races)";
// "オッズ: ジャーナルのこのグループの %1 レースから推定した対数正規分布 (mu %2, sigma %3、中央値 %4 倍)、払戻率 %5 はプールの取り分 (odds fitted from this group's %1 races of the journal: lognormal, mu %2, sigma %3, median odds %4; return rate %5, the pool's share)"
inline constexpr std::string_view kRiskModelJournal = "\x83I\x83" "b\x83Y: \x83W\x83\x83\x81[\x83i\x83\x8B\x82\xCC\x82\xB1\x82\xCC\x83O\x83\x8B\x81[\x83v\x82\xCC %1 \x83\x8C\x81[\x83X\x82\xA9\x82\xE7\x90\x84\x92\xE8\x82\xB5\x82\xBD\x91\xCE\x90\x94\x90\xB3\x8BK\x95\xAA\x95z (mu %2, sigma %3\x81" "A\x92\x86\x89\x9B\x92l %4 \x94{)\x81" "A\x95\xA5\x96\xDF\x97\xA6 %5 \x82\xCD\x83v\x81[\x83\x8B\x82\xCC\x8E\xE6\x82\xE8\x95\xAA (odds fitted from this group's %1 races of the journal: lognormal, mu %2, sigma %3, median odds %4; return rate %5, the pool's share)";
// "オッズ: 既定のモデル、仮定であり実測ではありません: %1 %2番人気の対数正規分布 (mu %3, sigma %4、中央値 %5 倍)、払戻率 %6 はプールの取り分 (odds: the default model, an assumption, not measured: lognormal for %1 popularity %2, mu %3, sigma %4, median odds %5; return rate %6, the pool's share)"
inline constexpr std::string_view kRiskModelDefault = "\x83I\x83" "b\x83Y: \x8A\xF9\x92\xE8\x82\xCC\x83\x82\x83" "f\x83\x8B\x81" "A\x89\xBC\x92\xE8\x82\xC5\x82\xA0\x82\xE8\x8E\xC0\x91\xAA\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1: %1 %2\x94\xD4\x90l\x8B" "C\x82\xCC\x91\xCE\x90\x94\x90\xB3\x8BK\x95\xAA\x95z (mu %3, sigma %4\x81" "A\x92\x86\x89\x9B\x92l %5 \x94{)\x81" "A\x95\xA5\x96\xDF\x97\xA6 %6 \x82\xCD\x83v\x81[\x83\x8B\x82\xCC\x8E\xE6\x82\xE8\x95\xAA (odds: the default model, an assumption, not measured: lognormal for %1 popularity %2, mu %3, sigma %4, median odds %5; return rate %6, the pool's share)";
// "ジャーナル %1 がないため既定のモデルを使います (no journal %1: the default model is used)"
inline constexpr std::string_view kRiskNoJournal = "\x83W\x83\x83\x81[\x83i\x83\x8B %1 \x82\xAA\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x8A\xF9\x92\xE8\x82\xCC\x83\x82\x83" "f\x83\x8B\x82\xF0\x8Eg\x82\xA2\x82\xDC\x82\xB7 (no journal %1: the default model is used)";
// "ジャーナルのこのグループの判定済みレースは %1 件で、推定には %2 件必要なため既定のモデルを使います (the journal holds %1 judged races of this group; %2 are needed to fit the odds, so the default model is used)"
inline constexpr std::string_view kRiskFewRaces = "\x83W\x83\x83\x81[\x83i\x83\x8B\x82\xCC\x82\xB1\x82\xCC\x83O\x83\x8B\x81[\x83v\x82\xCC\x94\xBB\x92\xE8\x8D\xCF\x82\xDD\x83\x8C\x81[\x83X\x82\xCD %1 \x8C\x8F\x82\xC5\x81" "A\x90\x84\x92\xE8\x82\xC9\x82\xCD %2 \x8C\x8F\x95K\x97v\x82\xC8\x82\xBD\x82\xDF\x8A\xF9\x92\xE8\x82\xCC\x83\x82\x83" "f\x83\x8B\x82\xF0\x8Eg\x82\xA2\x82\xDC\x82\xB7 (the journal holds %1 judged races of this group; %2 are needed to fit the odds, so the default model is used)";
// "ジャーナル %1 を読めないため既定のモデルを使います: %2 (the journal cannot be read, so the default model is used)"
inline constexpr std::string_view kRiskJournalUnreadable = "\x83W\x83\x83\x81[\x83i\x83\x8B %1 \x82\xF0\x93\xC7\x82\xDF\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x8A\xF9\x92\xE8\x82\xCC\x83\x82\x83" "f\x83\x8B\x82\xF0\x8Eg\x82\xA2\x82\xDC\x82\xB7: %2 (the journal cannot be read, so the default model is used)";
// "ジャーナルの実際の回収率: %1 (95%区間 %2〜%3、判定済み %4 レース) (the journal's realised return per unit staked: %1, 95% interval %2 to %3, from %4 judged races)"
inline constexpr std::string_view kRiskRealised = "\x83W\x83\x83\x81[\x83i\x83\x8B\x82\xCC\x8E\xC0\x8D\xDB\x82\xCC\x89\xF1\x8E\xFB\x97\xA6: %1 (95%\x8B\xE6\x8A\xD4 %2\x81`%3\x81" "A\x94\xBB\x92\xE8\x8D\xCF\x82\xDD %4 \x83\x8C\x81[\x83X) (the journal's realised return per unit staked: %1, 95% interval %2 to %3, from %4 judged races)";
// "%1 シーズン、シード %2、korvu が拒否したパスで止まったシーズン %3 (%1 seasons, seed %2; seasons stopped by a pass korvu refused: %3)"
inline constexpr std::string_view kRiskSeasons = "%1 \x83V\x81[\x83Y\x83\x93\x81" "A\x83V\x81[\x83h %2\x81" "Akorvu \x82\xAA\x8B\x91\x94\xDB\x82\xB5\x82\xBD\x83p\x83X\x82\xC5\x8E~\x82\xDC\x82\xC1\x82\xBD\x83V\x81[\x83Y\x83\x93 %3 (%1 seasons, seed %2; seasons stopped by a pass korvu refused: %3)";
// "korvu が拒否したパスで止まった %1 シーズンはその後のレースを走らないため破産したかどうか分からず、破産確率はこれより高いかもしれません (%1 seasons stopped at a pass korvu refused run no race after it: their ruin is not known, so the probabilities may be higher)"
inline constexpr std::string_view kRiskRefusedUnknown = "korvu \x82\xAA\x8B\x91\x94\xDB\x82\xB5\x82\xBD\x83p\x83X\x82\xC5\x8E~\x82\xDC\x82\xC1\x82\xBD %1 \x83V\x81[\x83Y\x83\x93\x82\xCD\x82\xBB\x82\xCC\x8C\xE3\x82\xCC\x83\x8C\x81[\x83X\x82\xF0\x91\x96\x82\xE7\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x94j\x8EY\x82\xB5\x82\xBD\x82\xA9\x82\xC7\x82\xA4\x82\xA9\x95\xAA\x82\xA9\x82\xE7\x82\xB8\x81" "A\x94j\x8EY\x8Am\x97\xA6\x82\xCD\x82\xB1\x82\xEA\x82\xE6\x82\xE8\x8D\x82\x82\xA2\x82\xA9\x82\xE0\x82\xB5\x82\xEA\x82\xDC\x82\xB9\x82\xF1 (%1 seasons stopped at a pass korvu refused run no race after it: their ruin is not known, so the probabilities may be higher)";
// "korvu-sim のレポートを書きました (korvu-sim's report written): %1"
inline constexpr std::string_view kRiskReportWritten = "korvu-sim \x82\xCC\x83\x8C\x83|\x81[\x83g\x82\xF0\x8F\x91\x82\xAB\x82\xDC\x82\xB5\x82\xBD (korvu-sim's report written): %1";
// "korvu-sim が見つかりません: %1 (korvu-sim was not found beside KorvuEnvSet)"
inline constexpr std::string_view kRiskNoKorvuSim = "korvu-sim \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1: %1 (korvu-sim was not found beside KorvuEnvSet)";
// "korvu-sim を起動できません: %1 (korvu-sim could not be started)"
inline constexpr std::string_view kRiskCannotStart = "korvu-sim \x82\xF0\x8BN\x93\xAE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1: %1 (korvu-sim could not be started)";
// "korvu-sim が失敗しました (終了コード %1): %2 (korvu-sim failed)"
inline constexpr std::string_view kRiskSimFailed = "korvu-sim \x82\xAA\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD (\x8FI\x97\xB9\x83R\x81[\x83h %1): %2 (korvu-sim failed)";
// "'%1' は %2 から %3 の整数ではありません (not a whole number from %2 to %3)"
inline constexpr std::string_view kRiskBadNumber = "'%1' \x82\xCD %2 \x82\xA9\x82\xE7 %3 \x82\xCC\x90\xAE\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (not a whole number from %2 to %3)";
// "korvu-sim で同じ計算 (the same in korvu-sim): "
inline constexpr std::string_view kRiskSameCommand = "korvu-sim \x82\xC5\x93\xAF\x82\xB6\x8Cv\x8EZ (the same in korvu-sim): ";

}  // namespace korvu::risktexts
