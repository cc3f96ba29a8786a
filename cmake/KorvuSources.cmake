# The source files of Korvu's layers, relative to the source root, bottom
# layer first. The product build (CMakeLists.txt) and the fuzz build (fuzz/)
# both take their lists from here; korvu_sources(VAR ROOT LIST...) gives the
# named lists with ROOT in front of every file.

# The money rules depend on every floating-point step being carried out as
# written: no contraction into fused operations, no reordering. Every target
# that compiles the core compiles it so.
set(KORVU_MONEY_FLAGS -ffp-contract=off -fno-fast-math)

# The vocabulary every part uses: conversions, Shift-JIS text, fixed texts,
# the run record, display fields, the Env interface and the durable file.
set(KORVU_BASE_SOURCES
  src/base/CommandLine.cpp
  src/base/Convert.cpp
  src/base/DisplayFields.cpp
  src/base/DurableFile.cpp
  src/base/ErrorLine.cpp
  src/base/Path.cpp
  src/base/SjisTable.cpp
  src/base/SjisUtf8.cpp
  src/base/Texts.cpp)

# The instruction file, the ledger, the pass's sequence and the form: the
# whole pass without an operating system.
set(KORVU_PASS_SOURCES
  src/output/VoteInstruction.cpp
  src/ledger/Booking.cpp
  src/ledger/CheckedBatch.cpp
  src/ledger/Commit.cpp
  src/ledger/IniDocument.cpp
  src/ledger/GroupKeys.cpp
  src/ledger/GroupName.cpp
  src/ledger/IniFile.cpp
  src/ledger/Journal.cpp
  src/ledger/LockedSettings.cpp
  src/ledger/NextStake.cpp
  src/ledger/SettingsBatches.cpp
  src/ledger/Settlement.cpp
  src/pass/Arguments.cpp
  src/pass/ErrorBox.cpp
  src/pass/Startup.cpp
  src/ui/FormLayout.cpp
  src/ui/KorvuMain.cpp)

# KorvuEnvSet, the settings program: its model of the settings file, the
# checks, the edits and its command line, and its window's layout table and
# form (the backends are the entry point's).
set(KORVU_ENVSET_SOURCES
  src/envset/EnvSetCommand.cpp
  src/envset/EnvSetTexts.cpp
  src/envset/FileCheck.cpp
  src/envset/FirstStart.cpp
  src/envset/History.cpp
  src/envset/Risk.cpp
  src/envset/SettingsEdit.cpp
  src/envset/SettingsModel.cpp
  src/envset/Validation.cpp
  src/ui/envset/BalanceChart.cpp
  src/ui/envset/EnvSetForm.cpp
  src/ui/envset/EnvSetLayout.cpp
  src/ui/envset/RiskChart.cpp)

# The test doubles of Env: in memory, and failing on demand.
set(KORVU_TESTENV_SOURCES
  src/env/test/FaultEnv.cpp
  src/env/test/MemEnv.cpp)

# The operating systems' Env and window backends.
set(KORVU_POSIX_SOURCES src/env/posix/PosixEnv.cpp src/env/posix/PosixRunProgram.cpp)
set(KORVU_WIN32_SOURCES
  src/env/win32/FloatingPoint.cpp src/env/win32/WinEnv.cpp src/env/win32/WinRunProgram.cpp
  src/ui/win32/WinWindow.cpp)

# What both entry points share.
set(KORVU_ENTRY_SOURCES src/entry/RunProcess.cpp)

function(korvu_sources var root)
  set(files)
  foreach(list ${ARGN})
    foreach(file ${${list}})
      list(APPEND files "${root}/${file}")
    endforeach()
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()
