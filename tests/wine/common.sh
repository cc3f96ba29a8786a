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
