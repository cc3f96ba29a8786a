# Shared set-up of the tests under Wine, and the reader of the settings
# file's journal, which the Linux window tests share; sourced, not run.
#
#   . tests/wine/common.sh
#   wine_environment BUILD-FOLDER PREFIX-NAME
#
# Sets the Japanese ANSI code page (932), silences Wine's own messages and
# points WINEPREFIX at BUILD-FOLDER/PREFIX-NAME. LANG alone gives Wine the
# code page, but Wine converts arguments and file names from the Unix side by
# the C library's locale: without a real ja_JP.UTF-8 locale every non-ASCII
# byte loses its high bit. When the system has none, one is compiled into
# BUILD-FOLDER/wine-locale (about a second, once). Returns non-zero, with a
# message, when that cannot be done.

wine_environment() {
  WINEDEBUG=-all
  WINEPREFIX=$1/$2
  export WINEDEBUG WINEPREFIX
  unset LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
  # The locale first, so that a shell which follows LANG finds it.
  if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\{0,1\}8'; then
    LOCPATH=$1/wine-locale
    export LOCPATH
    if [ ! -f "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ]; then
      mkdir -p "$LOCPATH"
      # Compiled beside its place and renamed into it, so that another run
      # doing the same never reads half a locale. Warnings make localedef
      # exit non-zero; what counts is the result.
      wine_locale_tmp=$(mktemp -d "$LOCPATH/.new.XXXXXX")
      localedef -i ja_JP -f UTF-8 "$wine_locale_tmp/ja_JP.UTF-8" >/dev/null 2>&1
      mv -T "$wine_locale_tmp/ja_JP.UTF-8" "$LOCPATH/ja_JP.UTF-8" 2>/dev/null
      rm -rf "$wine_locale_tmp"
      [ -f "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ] || {
        echo "cannot make the ja_JP.UTF-8 locale (is the package locales installed?)" >&2
        return 1
      }
    fi
  fi
  LANG=ja_JP.UTF-8
  export LANG
  mkdir -p "$WINEPREFIX"
}

# sjis TEXT: the Shift-JIS bytes of a UTF-8 text.
sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
# winpath PATH: the Windows name of a Unix path (Wine's Z: is the Unix root),
# in Shift-JIS.
winpath() { sjis "Z:$(printf '%s' "$1" | tr / '\\')"; }

# wine_start: the prefix's server, started once for the whole run, and the
# prefix itself, which its first start makes (several seconds, with notes on
# standard error), before any case sees it.
wine_start() {
  wineserver -p >/dev/null 2>&1 </dev/null
  wine cmd /c exit >/dev/null 2>&1 </dev/null
}

# wine_window_prefix FOLDER [REPLACEMENTS]: a started prefix set up for
# window tests: no window manager (Wine draws the frames itself), the font
# replacements REPLACEMENTS (registry lines in UTF-8, CR LF between them)
# if given, and
# Debian's fonts-wine linked into the prefix's Fonts (Wine 8 does not look
# where the package puts them; without them the caption buttons show as
# letters). The registry file is written into FOLDER. Returns non-zero when
# the prefix could not be set up.
wine_window_prefix() {
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n'
    if [ -n "${2:-}" ]; then
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n%s\r\n\r\n' "$2"
    fi
  } | iconv -f UTF-8 -t UTF-16LE | { printf '\377\376'; cat; } >"$1/prefix.reg"
  wine regedit /S "$(printf 'Z:%s' "$1/prefix.reg" | tr / '\\')" >/dev/null 2>&1 </dev/null
  wine_fonts=/usr/share/wine/fonts
  if [ -f "$wine_fonts/marlett.ttf" ]; then
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    ln -sf "$wine_fonts"/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  else
    echo "note: $wine_fonts/marlett.ttf is missing (Debian: fonts-wine): the frame's caption buttons show as letters"
  fi
  wine reg query 'HKCU\Software\Wine\X11 Driver' /v Managed </dev/null 2>/dev/null | grep -q 'REG_SZ *N'
}

# The journal beside a settings file ("<name>-journal.csv" for "<name>.ini":
# UTF-8 after a byte-order mark, a header row, one row of 21 cells per write
# batch), read as the program's own reader reads it.
#
# journal_cells JOURNAL N...: the cells N... (1 is No, 4 グループ, 5 区分,
# 20 LastPass) of every row after the header, one row a line, the cells
# joined by a tab. A cell in quotes may hold commas, doubled quotes and line
# ends; the one "'" in front of a cell that a spreadsheet would take for a
# formula is taken away. Fails when the file cannot be read, a row has
# another number of cells or a quote is left open at the end.
journal_cells() {
  journal_file=$1
  shift
  [ -f "$journal_file" ] && [ -r "$journal_file" ] || return 1
  LC_ALL=C awk -v want="$*" '
    function row(text,   i, c, cell, quoted, n, out, k) {
      n = 0; cell = ""; quoted = 0
      for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (quoted) {
          if (c != "\"") cell = cell c
          else if (substr(text, i + 1, 1) == "\"") { cell = cell c; i++ }
          else quoted = 0
        } else if (c == "\"" && cell == "") quoted = 1
        else if (c == ",") { cells[++n] = cell; cell = "" }
        else cell = cell c
      }
      cells[++n] = cell
      if (n != 21) { bad = 1; return }
      out = ""
      for (k = 1; k <= wanted; k++) {
        cell = cells[columns[k]]
        if (substr(cell, 1, 1) == "\047") cell = substr(cell, 2)
        out = out (k > 1 ? "\t" : "") cell
      }
      print out
    }
    BEGIN { wanted = split(want, columns, " "); records = 0; pending = "" }
    {
      pending = pending $0 "\n"
      # A line end inside quotes belongs to the cell: the record goes on.
      if (gsub(/"/, "\"", pending) % 2 == 1) next
      sub(/\r?\n$/, "", pending)
      if (++records == 1) { pending = ""; next }  # the header
      row(pending)
      pending = ""
    }
    END { if (pending != "" || bad) exit 1 }
  ' "$journal_file"
}

# journal_booking JOURNAL GROUP: the LastPass of the journal's last row,
# printed when that row is a booking (記帳 or 日締め) of korvu for group
# GROUP whose LastPass names the row itself: "<its No>:<16 hexadecimal
# digits>" (the identity of the pass's arguments). Fails, printing nothing,
# otherwise.
journal_booking() {
  journal_rows=$(journal_cells "$1" 1 3 4 5 20) || return 1
  journal_last=$(printf '%s\n' "$journal_rows" | tail -n 1)
  printf '%s\n' "$journal_last" | LC_ALL=C awk -F '\t' -v group="$2" '
    $2 == "korvu" && $3 == group && ($4 == "記帳" || $4 == "日締め") &&
      $5 ~ /^[0-9]+:[0-9a-f]+$/ && length($5) == length($1) + 17 &&
      substr($5, 1, length($1) + 1) == $1 ":" { print $5; found = 1 }
    END { exit !found }'
}
