# Shared set-up of the tests under Wine; sourced, not run.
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
