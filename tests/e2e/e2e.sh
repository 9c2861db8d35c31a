#!/usr/bin/env bash
# The program driven as a user drives it: a private X server (Xvfb), key strokes from xdotool,
# and checks of what the windows show and of the files written.
#
#   e2e.sh SCENARIO PROGRAM ARTIFACTS [CONVERTER]
#
# SCENARIO "handover": start with an RTF file, type, save with Ctrl+S, quit, check the file;
#   then a second start with another file hands it to the running instance, whose window
#   opens maximised like the first one's and fills the document area; keeps pictures of the
#   main window in ARTIFACTS/main-window.png and ARTIFACTS/handover-second.png.
# SCENARIO "menus": open the main menus, make a new document, type, undo, redo, select all,
#   bold, save it as RTF through the file dialog, close it, open it again and check it.
# SCENARIO "controls": Alt+letter access keys in edit and combo boxes, a click on a list
#   item and the word-completion popup, under a window manager when one is installed.
# SCENARIO "clipboard": under a window manager (openbox, when installed), text copied in the
#   program is read by another program (xclip), and text another program put on the clipboard
#   is pasted into the document and saved.
# SCENARIO "lists": a bulleted list typed in a font chosen in the toolbar keeps that font.
# SCENARIO "password": an encrypted document opened with a wrong, then the right password
#   typed in its dialog, edited and saved encrypted again.
# SCENARIO "backups": the Backup Files dialog with real keys and a click: the count lowered
#   and confirmed trims the backups, a document's backups deleted from the list, the folder
#   moved to a new one with its files.
# SCENARIO "optional": the Optional Messages dialog with real keys: a question switched off
#   with an assumed answer, kept in the settings written at the end.
# SCENARIO "toolbars": a press on a toolbar button's drop-down arrow opens its menu while the
#   mouse button is held; released there the menu stays for a click on an item, and a press
#   dragged onto an item and released there chooses it.
# CONVERTER (the build's mv_convert) reads the saved files back as plain text.
#
# Every process it starts runs with a private home, settings, data, cache, runtime and
# temporary folder, so the user's own settings and running instances are never touched; it
# starts in an empty folder with a read-only copy of the program's data, and both must stay
# as they were.
# Exits 77 (skipped) when Xvfb or xdotool (or, for "clipboard", xclip) is missing.
set -uo pipefail

SCENARIO=${1:?scenario}
PROGRAM=${2:?program}
ARTIFACTS=${3:?artifacts folder}
CONVERTER=${4:-}

for Tool in Xvfb xdotool; do
  if ! command -v "$Tool" >/dev/null 2>&1; then
    echo "SKIP: $Tool is not installed (bash scripts/setup.sh installs it)"
    exit 77
  fi
done
if [ "$SCENARIO" = clipboard ] && ! command -v xclip >/dev/null 2>&1; then
  echo "SKIP: xclip is not installed (bash scripts/setup.sh installs it)"
  exit 77
fi
[ -x "$PROGRAM" ] || { echo "FAIL: no program at $PROGRAM"; exit 1; }

PROGRAM=$(realpath "$PROGRAM")
ARTIFACTS=$(realpath -m "$ARTIFACTS")
[ -n "$CONVERTER" ] && CONVERTER=$(realpath "$CONVERTER")
DATA_SOURCE=${MERVOLIN_DATA_DIR:-$(dirname "$PROGRAM")/../share/mervolin}

ROOT=$(mktemp -d "${TMPDIR:-/tmp}/mv-e2e.XXXXXX")
export HOME="$ROOT/home" XDG_CONFIG_HOME="$ROOT/config" XDG_DATA_HOME="$ROOT/data"
export XDG_CACHE_HOME="$ROOT/cache" XDG_STATE_HOME="$ROOT/state" XDG_RUNTIME_DIR="$ROOT/run" TMPDIR="$ROOT/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR" \
  "$TMPDIR" "$ROOT/docs"
chmod 0700 "$XDG_RUNTIME_DIR"
# No session bus, accessibility bridge or desktop theme of the user's session.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$ROOT/no-bus" NO_AT_BRIDGE=1 QT_ACCESSIBILITY=0
unset SESSION_MANAGER QT_QPA_PLATFORMTHEME XAUTHORITY
export QT_QPA_PLATFORM=xcb
# The toolkit's warnings are marked in the program's logs, so that a scenario fails on one.
export QT_MESSAGE_PATTERN='%{if-warning}Qt warning: %{endif}%{if-critical}Qt warning: %{endif}%{message}'
# Every program started here reads and writes text as UTF-8, whatever locale the machine has.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then export LC_ALL=C.UTF-8; fi
mkdir -p "$ARTIFACTS"

# The program starts in a fresh empty folder with a read-only copy of its data, as an
# installed program started from wherever the user is: afterwards the folder must still be
# empty and the data unchanged (what it keeps for the user lies in the user's folders).
mkdir -p "$ROOT/started-here" "$ROOT/installed"
if [ -d "$DATA_SOURCE" ]; then
  cp -r "$DATA_SOURCE" "$ROOT/installed/mervolin"
else
  mkdir "$ROOT/installed/mervolin"
fi
chmod -R a-w "$ROOT/installed/mervolin"
export MERVOLIN_DATA_DIR="$ROOT/installed/mervolin"
data_state() { (cd "$MERVOLIN_DATA_DIR" && find . -printf '%p %s %T@\n' | sort); }
DATA_BEFORE=$(data_state)
cd "$ROOT/started-here" || exit 1

PIDS=()
XVFB_PID=
ROOT_WINDOW=
cleanup() {
  local P
  for P in "${PIDS[@]}"; do kill -KILL "$P" 2>/dev/null; done
  [ -n "$XVFB_PID" ] && kill -TERM "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  chmod -R u+w "$ROOT/installed" 2>/dev/null
  rm -rf "$ROOT"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "FAIL: $*"
  local Log
  for Log in "$ROOT"/*.log; do
    [ -s "$Log" ] && { echo "---- ${Log##*/}"; tail -n 40 "$Log"; }
  done
  echo "---- visible windows"
  local W
  for W in $(xdotool search --onlyvisible --name '' 2>/dev/null | grep -vx "$ROOT_WINDOW"); do
    echo "$W $(xdotool getwindowname "$W" 2>/dev/null)"
  done
  shot "$ARTIFACTS/$SCENARIO-failure.png" && echo "screen at failure: $ARTIFACTS/$SCENARIO-failure.png"
  exit 1
}
step() { echo "[$SECONDS s] $*"; }

# MV_E2E_PENDING names the steps whose commands this build does not carry out yet: each is
# left out with a SKIP line naming it.
pending() {
  case " ${MV_E2E_PENDING:-} " in
    *" $1 "*) echo "SKIP: $1 (${2:-not carried out by this build yet})"; return 0 ;;
  esac
  return 1
}

# Polls the command every tenth of a second until it succeeds or Limit seconds pass.
wait_until() {
  local Limit=$1 What=$2
  shift 2
  local End=$((SECONDS + Limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < End)) || fail "no $What after ${Limit}s"
    sleep 0.1
  done
}

# A picture of a window (the whole screen without one) as PNG, when the tools are there.
shot() {
  local Out=$1 Id=${2:-}
  command -v xwd >/dev/null && command -v xwdtopnm >/dev/null && command -v pnmtopng >/dev/null ||
    return 1
  if [ -n "$Id" ]; then xwd -silent -id "$Id"; else xwd -silent -root; fi 2>/dev/null |
    xwdtopnm 2>/dev/null | pnmtopng >"$Out" 2>/dev/null && [ -s "$Out" ]
}

# The X server, on a display number it picks itself (free by construction).
exec 3>"$ROOT/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$ROOT/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 3>&-
wait_until 30 "X server" test -s "$ROOT/display"
DISPLAY=":$(head -n 1 "$ROOT/display")"
export DISPLAY
wait_until 30 "X server answering" xdotool getmouselocation
ROOT_WINDOW=$(xdotool search --maxdepth 0 --name '' 2>/dev/null | head -n 1)

# Starts the program with the arguments; its process id is in STARTED.
STARTED=
start_program() {
  local Log=$1
  shift
  "$PROGRAM" "$@" >"$ROOT/$Log" 2>&1 &
  STARTED=$!
  PIDS+=("$STARTED")
}

# Starts the program with a document and gives its main window the keys once the caption
# names the document (the after-start step has then run); the process is in STARTED, the
# window in MAIN.
MAIN=
start_with_document() {
  local Log=$1 Doc=$2 Caption=$3
  start_program "$Log" "$Doc"
  wait_until 60 "main window" has_window "$STARTED" '^Mervolin'
  MAIN=$(main_window_of "$STARTED")
  wait_until 30 "caption naming $Caption" has_window "$STARTED" "$Caption"
  focus "$MAIN"
  sleep 0.5
}

# The visible windows of a process whose name matches the pattern, one a line (without --all
# the search lists the windows that meet either condition; it lists the root window too,
# which belongs to no one).
windows_of() {
  xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | grep -vx "$ROOT_WINDOW"
}
has_window() { [ -n "$(windows_of "$1" "$2")" ]; }
no_window() { ! has_window "$1" "$2"; }
main_window_of() {
  local W
  for W in $(windows_of "$1" '^Mervolin'); do
    [ "$(xdotool getwindowname "$W" 2>/dev/null)" = "Mervolin Tips" ] || { echo "$W"; return; }
  done
}
# How many visible top-level windows the process has (popup menus and dialogs count).
window_count() { windows_of "$1" '' | wc -l; }

# Gives the window the keyboard (there is no window manager to do it).
focus() {
  xdotool windowfocus "$1" >/dev/null 2>&1
  sleep 0.2
}
keys() { xdotool key --clearmodifiers --delay 60 "$@"; }
type_text() { xdotool type --delay 30 -- "$1"; }

# Waits until the process ends by itself; its exit code is in ENDED_CODE.
ENDED_CODE=
wait_exit() {
  local Pid=$1 Limit=$2 What=$3
  wait_until "$Limit" "$What" not_running "$Pid"
  wait "$Pid"
  ENDED_CODE=$?
}
not_running() { ! kill -0 "$1" 2>/dev/null; }

# The plain text of a document, read back by the converter when there is one, else the RTF
# with its line breaks taken out.
doc_text() {
  if [ -n "$CONVERTER" ] && [ -x "$CONVERTER" ]; then
    QT_QPA_PLATFORM=offscreen "$CONVERTER" "$1" --text 2>>"$ROOT/convert.log"
  else
    tr -d '\r\n' <"$1"
  fi
}
holds_text() { doc_text "$1" | tr -d '\r\n' | grep -qF -- "$2"; }

# Opens a main menu with Alt and its access key and waits for its popup window.
open_menu() {
  local Pid=$1 Main=$2 Key=$3 Name=$4 Before
  Before=$(window_count "$Pid")
  focus "$Main"
  keys "alt+$Key"
  wait_until 15 "$Name menu popup" more_windows "$Pid" "$Before"
}
more_windows() { (($(window_count "$1") > $2)); }
fewer_windows() { (($(window_count "$1") <= $2)); }

# Quits the program through its File menu (Alt+F, then the Exit item's access key "x").
# Without a main menu in this build the program is ended with SIGTERM instead.
quit_program() {
  local Pid=$1 Main=$2
  if pending menus "no main menu: the program is ended with SIGTERM in place of File, Exit"; then
    kill -TERM "$Pid"
    wait_exit "$Pid" 30 "end of the program after SIGTERM"
    return
  fi
  open_menu "$Pid" "$Main" f File
  keys x
  # A document left with changes (a step skipped) is not saved: its question gets No.
  local End=$((SECONDS + 10))
  while ! not_running "$Pid" && ((SECONDS < End)); do sleep 0.1; done
  if ! not_running "$Pid" && (($(window_count "$Pid") > 1)); then
    echo "NOTE: a question at the end answered with No"
    keys alt+n
  fi
  wait_exit "$Pid" 60 "end of the program after File, Exit"
  [ "$ENDED_CODE" = 0 ] || fail "the program ended with code $ENDED_CODE after File, Exit"
  step "quit with File, Exit"
}

write_rtf() {
  printf '%s' "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 $2\\par }" >"$1"
}

scenario_handover() {
  local Doc="$ROOT/docs/first.rtf" Second="$ROOT/docs/second.rtf" First Main Shot
  write_rtf "$Doc" "Original text of the first document."
  write_rtf "$Second" "The second document."

  step "start with $Doc"
  start_with_document first.log "$Doc" 'first\.rtf'
  First=$STARTED
  Main=$MAIN
  type_text "Typed by a user. "
  local Saved=0
  if ! pending save "Ctrl+S does not save in this build"; then
    keys ctrl+s
    wait_until 30 "typed text in the saved file" holds_text "$Doc" "Typed by a user."
    holds_text "$Doc" "Original text of the first document." ||
      fail "the saved file lost the original text: $(doc_text "$Doc")"
    Saved=1
    step "Ctrl+S saved the typed text"
  fi

  local MaximisedFirst=0
  caption_matches "$Main" '\[first\.rtf' && MaximisedFirst=1
  ((MaximisedFirst)) || echo "NOTE: first.rtf did not open maximised: $(xdotool getwindowname "$Main")"

  Shot="$ARTIFACTS/main-window.png"
  if shot "$Shot" "$Main"; then
    echo "main window picture: $Shot"
  else
    echo "NOTE: no picture (xwd, xwdtopnm or pnmtopng missing)"
  fi

  step "second start with $Second"
  start_program second.log "$Second"
  wait_exit "$STARTED" 60 "end of the second start"
  [ "$ENDED_CODE" = 0 ] || fail "the second start ended with code $ENDED_CODE"
  wait_until 30 "window naming second.rtf in the first instance" \
    has_window "$First" 'second\.rtf'
  step "the first instance took second.rtf"

  # A document window opens maximised: the main caption names the active one. Closing
  # second.rtf shows first.rtf again, still maximised behind it.
  if [ "$MaximisedFirst" = 1 ] && ! pending maximised "a handed-over file restores the maximised window"; then
    wait_until 10 "main caption naming second.rtf" caption_matches "$Main" '\[second\.rtf\]'
    # The new window fills the area as first.rtf did: the area's left edge (frame, ruler and
    # scroll bar of the maximised window) looks as it did before the hand-over. A window
    # left at its normal place shows the other one's frame beside it there.
    local After="$ARTIFACTS/handover-second.png"
    sleep 0.5
    if [ -s "$Shot" ] && shot "$After" "$Main" && command -v pamcut >/dev/null; then
      cmp -s <(left_edge "$Shot") <(left_edge "$After") ||
        fail "second.rtf does not fill the document area as first.rtf did (see $Shot and $After)"
      step "second.rtf fills the document area"
    fi
    focus "$Main"
    keys ctrl+w
    wait_until 20 "second.rtf closed" no_window "$First" 'second\.rtf'
    wait_until 10 "first.rtf still maximised (main caption naming it)" \
      caption_matches "$Main" '\[first\.rtf'
    step "first.rtf stayed maximised behind second.rtf"
  fi

  quit_program "$First" "$Main"
  if ((Saved)); then
    holds_text "$Doc" "Typed by a user." || fail "the file lost the typed text at the end"
  fi
}

# The RTF holds bold text: a \b control word that is not \b0.
rtf_has_bold() { tr -d '\r\n' <"$1" | grep -qE '\\b([^0-9a-z]|$)'; }

# Types a path into the file dialog that opens (its file name box has the keys) and
# confirms it; waits until the dialog has gone.
answer_file_dialog() {
  local Pid=$1 Before=$2 Path=$3 Name=$4 Dialog
  wait_until 20 "$Name dialog" more_windows "$Pid" "$Before"
  Dialog=$(windows_of "$Pid" '' | grep -vx "$(main_window_of "$Pid")" | tail -n 1)
  focus "$Dialog"
  keys ctrl+a
  type_text "$Path"
  keys Return
  wait_until 20 "end of the $Name dialog" fewer_windows "$Pid" "$Before"
}

scenario_menus() {
  local Saved="$ROOT/docs/saved.rtf" Pid Main Before Letter Name Tips
  step "start without a file"
  start_program menus.log
  Pid=$STARTED
  # A start without files shows the tip of the day (its option is on in new settings).
  wait_until 60 "tip of the day" has_window "$Pid" '^Mervolin Tips$'
  Tips=$(windows_of "$Pid" '^Mervolin Tips$' | head -n 1)
  focus "$Tips"
  keys Escape
  wait_until 15 "tip of the day closed" no_window "$Pid" '^Mervolin Tips$'
  step "the tip of the day shown at the start and closed"
  wait_until 60 "main window" has_window "$Pid" '^Mervolin'
  Main=$(main_window_of "$Pid")
  wait_until 30 "caption naming the new document" has_window "$Pid" '\['
  sleep 0.5

  if ! pending menus "no main menu in this build: File, Edit, View and Format not opened"; then
    for Letter in f:File e:Edit v:View o:Format; do
      Name=${Letter#*:}
      Before=$(window_count "$Pid")
      open_menu "$Pid" "$Main" "${Letter%%:*}" "$Name"
      keys Escape Escape
      wait_until 15 "$Name menu closed" fewer_windows "$Pid" "$Before"
      step "the $Name menu opened and closed"
    done
  fi

  focus "$Main"
  if ! pending new "Ctrl+N does not make a document in this build"; then
    local Title
    Title=$(xdotool getwindowname "$Main")
    keys ctrl+n
    wait_until 20 "new document's caption" caption_differs "$Main" "$Title"
    step "Ctrl+N: $(xdotool getwindowname "$Main")"
  fi

  # Undo takes the first text away again and redo gives the second back, so the saved file
  # holds only the second.
  type_text "Alpha "
  local Edits=1
  if pending undo "Ctrl+Z and Ctrl+Y do nothing in this build"; then
    Edits=0
  else
    keys ctrl+z
    sleep 0.3
  fi
  type_text "Beta gamma"
  if ((Edits)); then
    keys ctrl+z
    sleep 0.3
    keys ctrl+y
    step "typed, undone, typed, undone and redone"
  fi
  local Bold=1
  if pending bold "Ctrl+A and Ctrl+B do nothing in this build"; then
    Bold=0
  else
    keys ctrl+a ctrl+b
    step "selected all and made it bold"
  fi

  if pending saveas "Save As, Close and Open do nothing in this build: nothing to check"; then
    quit_program "$Pid" "$Main"
    return
  fi
  Before=$(window_count "$Pid")
  keys F12
  answer_file_dialog "$Pid" "$Before" "$Saved" "Save As"
  wait_until 20 "saved file" test -s "$Saved"
  wait_until 20 "caption naming saved.rtf" has_window "$Pid" 'saved\.rtf'
  step "saved as $Saved"

  focus "$Main"
  keys ctrl+w
  wait_until 20 "document closed" no_window "$Pid" 'saved\.rtf'
  step "closed"

  Before=$(window_count "$Pid")
  focus "$Main"
  keys ctrl+o
  answer_file_dialog "$Pid" "$Before" "$Saved" "Open"
  wait_until 20 "reopened document's caption" has_window "$Pid" 'saved\.rtf'
  step "opened again"

  cp "$Saved" "$ARTIFACTS/menus-saved.rtf"
  holds_text "$Saved" "Beta gamma" || fail "the saved file lacks the typed text: $(doc_text "$Saved")"
  if ((Edits)) && holds_text "$Saved" "Alpha"; then
    fail "the undone text is in the saved file: $(doc_text "$Saved")"
  fi
  if ((Bold)) && ! rtf_has_bold "$Saved"; then fail "the saved file has no bold text"; fi
  quit_program "$Pid" "$Main"
}
caption_differs() { [ "$(xdotool getwindowname "$1")" != "$2" ]; }
# The left 40 pixel columns of a PNG picture, as PNM.
# The left edge of the document area only: the toolbars above it and the document bar and
# status bar below it change with the active document.
left_edge() { pngtopnm "$1" 2>/dev/null | pamcut -left 0 -width 40 -top 120 -height 300 2>/dev/null; }
caption_matches() { xdotool getwindowname "$1" | grep -qE -- "$2"; }

# What another program reads from the clipboard, and what it puts there.
clipboard_text() { xclip -o -selection clipboard 2>/dev/null; }
clipboard_holds() { clipboard_text | grep -qF -- "$1"; }
clipboard_offers() { xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qxF -- "$1"; }

# A bulleted list typed in a font chosen in the toolbar's boxes keeps that font: the font and
# size boxes are reached by their keys, the list started with Ctrl+Shift+B, an item typed, Enter
# and a second item; the saved file, written as a web page by the converter, has every item and
# its bullet in the chosen font and size, no run in the default font.
scenario_lists() {
  local Doc="$ROOT/docs/list.rtf" Page="$ROOT/docs/list.html" Pid Main Body
  write_rtf "$Doc" ""
  step "start with an empty $Doc"
  start_with_document lists.log "$Doc" 'list\.rtf'
  Pid=$STARTED
  Main=$MAIN
  keys ctrl+shift+f
  sleep 1
  keys ctrl+a
  type_text "Liberation Sans"
  keys Return
  sleep 1
  keys ctrl+shift+p
  sleep 1
  keys ctrl+a
  type_text "16"
  keys Return
  sleep 1
  step "Liberation Sans 16 chosen in the toolbar's boxes"
  keys ctrl+shift+b
  sleep 0.3
  type_text "apple"
  keys Return
  type_text "banana"
  sleep 0.3
  keys ctrl+s
  wait_until 20 "the list saved" holds_text "$Doc" "banana"
  step "a bulleted list typed and saved"
  if [ -n "$CONVERTER" ] && [ -x "$CONVERTER" ]; then
    QT_QPA_PLATFORM=offscreen "$CONVERTER" "$Doc" --write="$Page" --write-format=html \
      >>"$ROOT/convert.log" 2>&1 || fail "the saved list could not be written as a web page"
    Body=$(tr -d '\r\n' <"$Page")
    grep -qF '<body style="font-family:Liberation Sans;font-size:16pt">' <<<"$Body" ||
      fail "the list is not in Liberation Sans 16: $Body"
    grep -qE 'Times New Roman|font-size:(12|10)pt' <<<"$Body" &&
      fail "a list item or bullet fell back to the default font: $Body"
    grep -qF 'banana</p>' <<<"$Body" || fail "the second item is missing: $Body"
    step "both items and their bullets in Liberation Sans 16"
  fi
  quit_program "$Pid" "$Main"
}

# A window manager (openbox, when installed) for the scenarios whose windows need one to
# take the focus and stack as on a desktop.
start_window_manager() {
  command -v openbox >/dev/null 2>&1 || return 0
  openbox >"$ROOT/openbox.log" 2>&1 &
  PIDS+=("$!")
  sleep 0.5
  step "openbox manages the windows"
}

scenario_clipboard() {
  local Doc="$ROOT/docs/clip.rtf" Pid Main
  write_rtf "$Doc" "Words for another program."
  start_window_manager
  step "start with $Doc"
  start_with_document clipboard.log "$Doc" 'clip\.rtf'
  Pid=$STARTED
  Main=$MAIN

  if ! pending clipboard-in "Paste is not available for what another program put on the clipboard"; then
    printf '%s' "Pasted from xclip." | xclip -i -selection clipboard
    focus "$Main"
    keys ctrl+End ctrl+v
    sleep 0.5
    keys ctrl+s
    wait_until 30 "the pasted words in the saved file" holds_text "$Doc" "Pasted from xclip."
    holds_text "$Doc" "Words for another program." ||
      fail "the saved file lost its own words: $(doc_text "$Doc")"
    step "Ctrl+V pasted what xclip offered, and Ctrl+S saved it"
  fi
  if ! pending clipboard-out "what Ctrl+C copied does not reach another program"; then
    focus "$Main"
    keys ctrl+a ctrl+c
    wait_until 10 "the copied words for xclip" clipboard_holds "Words for another program."
    step "xclip read what Ctrl+C copied"
  fi
  # RTF another program offers, taking the clipboard from the program's own copy: its words
  # and its bold arrive.
  if ! pending clipboard-in "Paste is not available for what another program put on the clipboard"; then
    printf '%s' '{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Rich \b bold words\b0  from xclip.\par }' |
      xclip -i -selection clipboard -t text/rtf
    wait_until 10 "the RTF on the clipboard" clipboard_offers text/rtf
    focus "$Main"
    keys ctrl+End ctrl+v
    sleep 0.5
    keys ctrl+s
    wait_until 30 "the pasted RTF words in the saved file" holds_text "$Doc" "bold words from xclip."
    holds_text "$Doc" "Pasted from xclip." || fail "the saved file lost the first paste: $(doc_text "$Doc")"
    tr -d '\r\n' <"$Doc" | grep -qE '\\b[^0-9a-z][^}]*bold words' ||
      fail "the pasted RTF lost its bold: $(tr -d '\r\n' <"$Doc")"
    step "Ctrl+V pasted the RTF xclip offered, with its bold"
  fi
  quit_program "$Pid" "$Main"
}

# Starts without a file, closes the tip of the day and waits for the main window with its new
# document; the process is in STARTED, the window in MAIN.
start_plain() {
  start_program "$1"
  wait_until 60 "tip of the day" has_window "$STARTED" '^Mervolin Tips$'
  focus "$(windows_of "$STARTED" '^Mervolin Tips$' | head -n 1)"
  keys Escape
  wait_until 15 "tip of the day closed" no_window "$STARTED" '^Mervolin Tips$'
  wait_until 60 "main window" has_window "$STARTED" '^Mervolin'
  MAIN=$(main_window_of "$STARTED")
  wait_until 30 "caption naming the new document" has_window "$STARTED" '\['
  focus "$MAIN"
  sleep 0.5
}

# F1 shows the help pages of the program's data folder (the build tree's, or the installed
# one's when PROGRAM is an installed program), with no message that they are missing.
scenario_help() {
  local Pid Main
  step "start without a file"
  start_plain help.log
  Pid=$STARTED
  Main=$MAIN
  keys F1
  wait_until 20 "help window" has_window "$Pid" '^Mervolin Help'
  step "F1 showed the help window: $(xdotool getwindowname "$(windows_of "$Pid" '^Mervolin Help' | head -n 1)")"
  quit_program "$Pid" "$Main"
}

# The newest window of the process other than its main window, once there are more than
# Before, given the keys (a dialog that just opened).
new_window() {
  local Pid=$1 Before=$2 Name=$3 W
  wait_until 20 "$Name window" more_windows "$Pid" "$Before"
  W=$(windows_of "$Pid" '' | grep -vx "$(main_window_of "$Pid")" | tail -n 1)
  focus "$W"
  echo "$W"
}
rtf_holds() { tr -d '\r\n' <"$1" | grep -qF -- "$2"; }

# The controls every dialog shares, under a window manager when there is one (it gives new
# windows the keys, as a desktop does): Alt+letter access keys typed in an edit and a combo
# box reach the dialog's controls and type nothing; one click on a list item selects it for
# the dialog; the completion popup that shows while typing leaves every key to the document.
scenario_controls() {
  local Doc="$ROOT/docs/controls.rtf" Pid Main Before Dialog
  write_rtf "$Doc" "I am happy today."
  start_window_manager
  step "start with $Doc"
  start_with_document controls.log "$Doc" 'controls\.rtf'
  Pid=$STARTED
  Main=$MAIN

  # Paragraph: Alt+A to the alignment box, Alt+L from there to the Left box, a new indent
  # typed there, Alt+T (no control has T) and Alt+B typed in it, then Enter for OK.
  Before=$(window_count "$Pid")
  keys ctrl+shift+g
  Dialog=$(new_window "$Pid" "$Before" Paragraph)
  keys alt+a alt+l ctrl+a
  type_text '1"'
  keys alt+t alt+b Return
  wait_until 20 "end of the Paragraph dialog" fewer_windows "$Pid" "$Before"
  focus "$Main"
  keys ctrl+s
  wait_until 30 "the left indent of 1 inch in the saved file" rtf_holds "$Doc" '\li1440'
  step "Paragraph: Alt+L, Alt+T and Alt+B reached the dialog, not the boxes"

  # Thesaurus on "happy": one click on the second related term ("blissful"; the first,
  # "blessed", is chosen when the dialog opens), then Alt+R replaces the word with it.
  if [ -s /usr/share/mythes/th_en_US_v2.dat ]; then
    focus "$Main"
    keys ctrl+Home ctrl+Right ctrl+Right Right
    Before=$(window_count "$Pid")
    keys shift+F7
    Dialog=$(new_window "$Pid" "$Before" Thesaurus)
    # The related-terms list starts at (244, 74) of the dialog; its rows are 13 to 24 pixels
    # high, so this point is on the second row.
    xdotool mousemove --window "$Dialog" 300 100 click 1
    sleep 0.3
    keys alt+r
    wait_until 20 "end of the Thesaurus dialog" fewer_windows "$Pid" "$Before"
    focus "$Main"
    keys ctrl+s
    wait_until 30 "the clicked term in the saved file" holds_text "$Doc" "I am blissful today."
    step "Thesaurus: one click chose the term Alt+R put in"
  else
    echo "NOTE: no thesaurus data: the list click is not tried"
  fi

  # Word completion: a word typed once is offered when its start is typed again; the letters
  # typed while the popup shows reach the document (the word typed first begins a sentence).
  # Typed words are collected once the spellchecker has loaded its word list (slow in an
  # instrumented build): until the popup shows, the start is taken back and the word typed
  # again.
  focus "$Main"
  keys ctrl+End
  local End=$((SECONDS + 120)) Shown=0
  while ((SECONDS < End)); do
    type_text " marvelously "
    sleep 0.5
    Before=$(window_count "$Pid")
    type_text "mar"
    local Wait=$((SECONDS + 3))
    while ((SECONDS < Wait)) && ! more_windows "$Pid" "$Before"; do sleep 0.1; done
    if more_windows "$Pid" "$Before"; then Shown=1; break; fi
    keys BackSpace BackSpace BackSpace
    sleep 1
  done
  ((Shown)) || fail "no completion popup after typing \"mar\""
  type_text "vix"
  sleep 0.3
  keys ctrl+s
  wait_until 30 "the letters typed over the popup in the saved file" \
    holds_text "$Doc" "arvelously marvix"
  step "completion: every letter typed while the popup showed reached the document"
  quit_program "$Pid" "$Main"
}

# The whole-document AutoCorrect run answered with real keys: while its notice asks, typing
# into the document window lands nowhere; Enter and Space on the highlighted Accept keep the
# two corrections, and the summary follows; the saved file holds them.
scenario_autocorrect() {
  local Doc="$ROOT/docs/slips.rtf" Pid Main Notice Before
  write_rtf "$Doc" "Say teh cat and teh dog."
  step "start with $Doc"
  start_with_document autocorrect.log "$Doc" 'slips\.rtf'
  Pid=$STARTED
  Main=$MAIN
  open_menu "$Pid" "$Main" t Tools
  keys c
  wait_until 20 "AutoCorrect notice" has_window "$Pid" '^AutoCorrect:'
  Notice=$(windows_of "$Pid" '^AutoCorrect:' | head -n 1)
  step "the notice asks: $(xdotool getwindowname "$Notice")"
  focus "$Main"
  type_text "x"
  focus "$Notice"
  keys Return
  # The second question comes once the first correction is made: on a slow machine (an
  # instrumented build on two busy cores) that takes a while, and a key sent before it is lost.
  sleep 2
  has_window "$Pid" '^AutoCorrect:' || fail "Enter on Accept ended the run after the first question"
  step "Enter accepted the first correction; the notice asks again"
  Before=$(window_count "$Pid")
  focus "$Notice"
  keys space
  wait_until 60 "the notice gone" no_window "$Pid" '^AutoCorrect:'
  step "Space accepted the second correction"
  # The summary: "AutoCorrect complete." with the count, closed with Enter.
  wait_until 20 "the summary" has_window "$Pid" '^Information$'
  focus "$(windows_of "$Pid" '^Information$' | head -n 1)"
  keys Return
  wait_until 20 "the summary closed" fewer_windows "$Pid" 1
  focus "$Main"
  keys ctrl+s
  wait_until 30 "the corrections in the saved file" holds_text "$Doc" "Say the cat and the dog."
  holds_text "$Doc" "x" && fail "the typing reached the document during the run: $(doc_text "$Doc")"
  step "the saved file holds both corrections and no typing"
  quit_program "$Pid" "$Main"
}

# An encrypted document given on the command line, its password typed with real keys: a
# wrong one gets the question, "y" asks again, the right one opens the document; then the
# text typed and saved with Ctrl+S stays encrypted and opens with the same password.
scenario_password() {
  local Plain="$ROOT/docs/vault.rtf" Doc="$ROOT/docs/vault.cod" Pid Main Dialog
  [ -n "$CONVERTER" ] && [ -x "$CONVERTER" ] || { echo "SKIP: no converter to make the file"; exit 77; }
  write_rtf "$Plain" "The safe holds three keys."
  QT_QPA_PLATFORM=offscreen "$CONVERTER" "$Plain" --write="$Doc" --write-format=4 \
    --password=Carrot-Cake-42 >>"$ROOT/convert.log" 2>&1 || fail "the converter made no encrypted file"
  step "start with $Doc"
  start_program password.log "$Doc"
  Pid=$STARTED
  wait_until 60 "the password dialog" has_window "$Pid" '^Specify Password$'
  Dialog=$(windows_of "$Pid" '^Specify Password$' | head -n 1)
  focus "$Dialog"
  type_text "Carrot-Cake-41"
  keys Return
  wait_until 60 "the wrong-password question" has_window "$Pid" '^Confirm$'
  focus "$(windows_of "$Pid" '^Confirm$' | head -n 1)"
  keys y
  wait_until 20 "the question answered" no_window "$Pid" '^Confirm$'
  wait_until 20 "the password dialog again" has_window "$Pid" '^Specify Password$'
  focus "$(windows_of "$Pid" '^Specify Password$' | head -n 1)"
  type_text "Carrot-Cake-42"
  keys Return
  wait_until 60 "main window" has_window "$Pid" '^Mervolin'
  Main=$(main_window_of "$Pid")
  wait_until 60 "caption naming vault.cod" has_window "$Pid" 'vault\.cod'
  step "a wrong password, Yes, the right one: the document opened"
  focus "$Main"
  keys ctrl+End
  type_text " Added."
  keys ctrl+s
  # An encrypted save asks nothing more: the document keeps its password.
  local Opened
  opened_with_password() {
    Opened=$(QT_QPA_PLATFORM=offscreen "$CONVERTER" "$Doc" --text --password=Carrot-Cake-42 2>>"$ROOT/convert.log")
    printf '%s' "$Opened" | tr -d '\r\n' | grep -qF "The safe holds three keys. Added."
  }
  wait_until 60 "the saved file opening with the password" opened_with_password
  head -c 10 "$Doc" | grep -qF "987D Ttcad" || fail "the saved file is no encrypted document"
  step "Ctrl+S kept the document encrypted under its password"
  quit_program "$Pid" "$Main"
}

# The Backup Files dialog (File > Recent Documents > Backup Options...) on a backup folder
# holding three backups of a report and one of a memo: Alt+N, Alt+Down, Home, Down and Enter
# choose two backups a document in the list, Y confirms and the oldest report goes; Alt+D opens Delete Backup Files, a click
# on the first row and Space check the memo, Enter deletes its backup; Alt+O browses to a new
# folder, Alt+M and Enter move the files there; Enter closes the dialog, and the settings
# written at the end keep the count.
scenario_backups() {
  local Doc="$ROOT/docs/backed.rtf" Backups="$XDG_DATA_HOME/mervolin/Backup" Moved="$ROOT/docs/moved backups"
  local Pid Main Before Dialog Window D
  write_rtf "$Doc" "Backed up text."
  mkdir -p "$Backups" "$Moved"
  for D in 01 02 03; do printf 'r' >"$Backups/Report 09-03-$D 1200.rtf"; done
  printf 'm' >"$Backups/Memo 10-01-01 0800.txt"
  step "start with $Doc"
  start_with_document backups.log "$Doc" 'backed\.rtf'
  Pid=$STARTED
  Main=$MAIN
  open_menu "$Pid" "$Main" f File
  keys e o
  wait_until 20 "Backup Files dialog" has_window "$Pid" '^Backup Files$'
  Dialog=$(windows_of "$Pid" '^Backup Files$' | head -n 1)
  focus "$Dialog"
  keys alt+n alt+Down Home Down Return
  wait_until 20 "the question before removing backups" has_window "$Pid" '^Confirm$'
  focus "$(windows_of "$Pid" '^Confirm$' | head -n 1)"
  keys y
  wait_until 20 "the question answered" no_window "$Pid" '^Confirm$'
  oldest_report_gone() {
    [ ! -e "$Backups/Report 09-03-01 1200.rtf" ] && [ -e "$Backups/Report 09-03-02 1200.rtf" ] &&
      [ -e "$Backups/Report 09-03-03 1200.rtf" ] && [ -e "$Backups/Memo 10-01-01 0800.txt" ]
  }
  wait_until 20 "the oldest report backup removed" oldest_report_gone
  step "two backups a document chosen in the list and confirmed"

  focus "$Dialog"
  keys alt+d
  wait_until 20 "Delete Backup Files dialog" has_window "$Pid" '^Delete Backup Files$'
  Window=$(windows_of "$Pid" '^Delete Backup Files$' | head -n 1)
  focus "$Window"
  # The list starts at (8, 28) of the dialog; its first row ("Memo.txt") is under this point.
  xdotool mousemove --window "$Window" 120 37 click 1
  sleep 0.3
  keys space Return
  wait_until 20 "end of Delete Backup Files" no_window "$Pid" '^Delete Backup Files$'
  memo_deleted() { [ ! -e "$Backups/Memo 10-01-01 0800.txt" ] && [ -e "$Backups/Report 09-03-03 1200.rtf" ]; }
  wait_until 20 "the memo's backup deleted, the report's kept" memo_deleted
  step "a click, Space and Enter deleted the checked document's backups"

  focus "$Dialog"
  Before=$(window_count "$Pid")
  keys alt+o
  # The folder dialog: the new folder typed into its name box; the question follows it.
  Window=$(new_window "$Pid" "$Before" folder)
  keys ctrl+a
  type_text "$Moved"
  keys Return
  wait_until 20 "the question about the folder's files" has_window "$Pid" '^Mervolin System Folders$'
  focus "$(windows_of "$Pid" '^Mervolin System Folders$' | head -n 1)"
  sleep 0.5
  keys alt+m
  sleep 0.3
  keys Return
  wait_until 20 "the question answered" no_window "$Pid" '^Mervolin System Folders$'
  moved_there() {
    [ -e "$Moved/Report 09-03-02 1200.rtf" ] && [ -e "$Moved/Report 09-03-03 1200.rtf" ] &&
      [ ! -e "$Backups/Report 09-03-03 1200.rtf" ]
  }
  wait_until 30 "the backup moved to the new folder" moved_there
  step "Alt+O, the new folder, Alt+M and Enter moved the backups"
  focus "$Dialog"
  keys Return
  wait_until 20 "end of the Backup Files dialog" no_window "$Pid" '^Backup Files$'
  quit_program "$Pid" "$Main"
  local Settings="$XDG_CONFIG_HOME/mervolin/registry"
  grep -qx 'D Backup_MaxFiles 1' "$Settings" || fail "the settings do not keep two backups a document"
  grep -qxF "S BackupFolder ${Moved// /%20}" "$Settings" || fail "the settings do not name the new backup folder"
  step "the settings keep the count and the new folder"
}

# The Optional Messages dialog (Tools > Options..., the General page's Alt+A) with real keys:
# Alt+M to the list, Down to question 8 (the page size check before two-sided printing), Space
# switches it off, Tab and Down assume Ignore in place of No, Enter and Enter close both
# dialogs; the settings written at the end hold the answer (byte 8: not asked, button 6).
scenario_optional() {
  local Doc="$ROOT/docs/optional.rtf" Pid Main Options Dialog Answers
  write_rtf "$Doc" "Some text."
  step "start with $Doc"
  start_with_document optional.log "$Doc" 'optional\.rtf'
  Pid=$STARTED
  Main=$MAIN
  open_menu "$Pid" "$Main" t Tools
  keys o
  wait_until 20 "Options dialog" has_window "$Pid" '^Options$'
  Options=$(windows_of "$Pid" '^Options$' | head -n 1)
  focus "$Options"
  keys alt+a
  wait_until 20 "Optional Messages dialog" has_window "$Pid" '^Optional Messages$'
  Dialog=$(windows_of "$Pid" '^Optional Messages$' | head -n 1)
  focus "$Dialog"
  keys alt+m Home Down Down Down Down Down Down Down Down Down Down Down Down Down
  keys space Tab Down
  sleep 0.3
  keys Return
  wait_until 20 "end of the Optional Messages dialog" no_window "$Pid" '^Optional Messages$'
  step "Alt+M, Down, Space, Tab, Down and Enter switched question 8 off with Ignore"
  focus "$Options"
  keys Return
  wait_until 20 "end of the Options dialog" no_window "$Pid" '^Options$'
  quit_program "$Pid" "$Main"
  Answers=$(sed -n 's/^S OptMsgs //p' "$XDG_CONFIG_HOME/mervolin/registry" | head -n 1)
  [ "${Answers:16:2}" = 86 ] || fail "the settings do not keep Ignore for question 8: $Answers"
  step "the settings keep the assumed answer"
}

# The newest visible window of the process other than its main window.
newest_window() {
  windows_of "$1" '' | grep -vx "$(main_window_of "$1")" | tail -n 1
}

# The New button's drop-down (the first button of the Standard toolbar, its arrow part at
# (29, 31) of the main window) with real mouse events, under a window manager when one is
# installed (the menu window takes the activation from the main window while the mouse button
# is held): the menu opens on the press, before the release; a release on the arrow leaves it
# open, and a click on its first item ("New RTF Document") makes a new document; then a press
# on the arrow dragged onto that item and released there makes another.
scenario_toolbars() {
  local Doc="$ROOT/docs/tools.rtf" Pid Main Before Menu Caption
  write_rtf "$Doc" "Some text."
  start_window_manager
  step "start with $Doc"
  start_with_document toolbars.log "$Doc" 'tools\.rtf'
  Pid=$STARTED
  Main=$MAIN
  Before=$(window_count "$Pid")
  xdotool mousemove --window "$Main" 29 31 mousedown 1
  wait_until 15 "the New menu open while the mouse button is held" more_windows "$Pid" "$Before"
  Menu=$(newest_window "$Pid")
  step "the press on the arrow opened the menu: $(xdotool getwindowgeometry "$Menu" | tr '\n' ' ')"
  xdotool mouseup 1
  sleep 1
  more_windows "$Pid" "$Before" || fail "the release on the arrow closed the menu"
  step "the release on the arrow left the menu open"
  Caption=$(xdotool getwindowname "$Main")
  xdotool mousemove --window "$Menu" 40 10 click 1
  wait_until 20 "a new document from the clicked item" caption_differs "$Main" "$Caption"
  wait_until 10 "the menu closed after the click" fewer_windows "$Pid" "$Before"
  step "a click on the first item made $(xdotool getwindowname "$Main")"

  Caption=$(xdotool getwindowname "$Main")
  xdotool mousemove --window "$Main" 29 31 mousedown 1
  wait_until 15 "the New menu open again on the press" more_windows "$Pid" "$Before"
  Menu=$(newest_window "$Pid")
  xdotool mousemove --window "$Menu" 30 8
  sleep 0.3
  xdotool mousemove --window "$Menu" 40 10
  sleep 0.5
  xdotool mouseup 1
  wait_until 20 "a new document from the item the press was dragged to" \
    caption_differs "$Main" "$Caption"
  wait_until 10 "the menu closed after the release on the item" fewer_windows "$Pid" "$Before"
  step "a press dragged onto the first item made $(xdotool getwindowname "$Main")"
  quit_program "$Pid" "$Main"
}

case "$SCENARIO" in
  controls) scenario_controls ;;
  handover) scenario_handover ;;
  menus) scenario_menus ;;
  clipboard) scenario_clipboard ;;
  lists) scenario_lists ;;
  help) scenario_help ;;
  autocorrect) scenario_autocorrect ;;
  password) scenario_password ;;
  backups) scenario_backups ;;
  optional) scenario_optional ;;
  toolbars) scenario_toolbars ;;
  *) echo "unknown scenario $SCENARIO"; exit 2 ;;
esac
# The toolkit stayed quiet: no warning in any log of the programs the scenario ran.
if grep -h '^Qt warning: ' "$ROOT"/*.log 2>/dev/null | head -n 5 | grep .; then
  fail "the toolkit printed warnings"
fi
LEFT=$(find "$ROOT/started-here" -mindepth 1)
[ -z "$LEFT" ] || fail "written in the folder the program was started from: $LEFT"
DATA_AFTER=$(data_state)
[ "$DATA_AFTER" = "$DATA_BEFORE" ] ||
  fail "the program's data changed: $(diff <(echo "$DATA_BEFORE") <(echo "$DATA_AFTER"))"
step "passed"
