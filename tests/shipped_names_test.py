#!/usr/bin/python3
"""Every name the programs ask for beside themselves, against what is shipped.

The programs find the files of their own folder through one lookup (exact
name first, then without regard to case: platform::find_in_folder and what
is built on it), so the help text asked for as "SCRIVANE.TXT" is the shipped
scrivane.txt. This test
- reads every file name the programs' sources name (string literals with a
  data file's ending, and every literal given to the lookups) and every
  menu and picture the shipped menus, profile and frame catalogue name;
- fails for a name that NAMES below does not list, so that each new name is
  either shipped or said to be something else;
- looks each shipped name up the way the programs do, in the build's program
  folder and in an install made with cmake --install into a temporary
  prefix, and finds no two installed files whose names differ only in case;
- fails where code joins a name to the program folder itself instead of
  going through the lookup;
- runs the editor of the build and of the install on [help save].

Usage: shipped_names_test.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def shipped(path=None):
    return ("shipped", path)


def optional(why):
    return ("optional", why)


def elsewhere(why):
    return ("elsewhere", why)


SETTINGS = "a file of the settings folder"
TEMP = "a file of the private temp folder"
TRAINING = "read or made only by orthel_mkdata when the build makes the checker's dictionaries"
SOUND = "a sound the user may put beside the programs; without it the programs stay silent"

# Each name as the code asks for it. shipped(path): found beside the
# programs (path: where below the program folder, when the code asks
# inside a folder of its own); optional: looked for there, not shipped, and
# the programs go on without it; elsewhere: not a file of the program folder.
NAMES = {
    # The editor's data.
    "SCRIVANE.PRO": shipped(),
    "CMESSAGE.DAT": shipped(),
    "EMESSAGE.DAT": shipped(),
    "scrivane.txt": shipped(),
    "MENU.LST": shipped(),
    "scrivane.m2d": shipped(),
    "SCRIVANE.M2D": shipped(),
    "ornavel.m2d": shipped(),
    "ORNAVEL.M2D": shipped(),
    "help.pop": shipped(),
    "pntcode.pop": shipped(),
    "workview.pop": shipped(),
    "toolbar.png": shipped(),
    "PHRASE.DAT": shipped(),
    "BIG5PHON.DAT": shipped(),
    "PHONS.TBL": shipped(),
    "KOLDERA": shipped(),
    "usrfont.15m": shipped("KOLDERA/usrfont.15m"),
    "usrfont.24m": shipped("KOLDERA/usrfont.24m"),
    "printer.xml": shipped(),
    "outbox.ini": shipped(),
    "B5FIX.DAT": shipped(),
    "GBFIX.DAT": shipped(),
    "libtranzel.so": shipped(),
    "liborthel.so": shipped(),
    "libscrivane-desktop.so": shipped(),
    "scrivane-window": shipped(),
    "octrune": shipped(),
    "prentis": shipped(),
    "scrivane": shipped(),
    "ORNAVEL.TXT": optional("the ORNAVEL edition's own help text; [help] reads scrivane.txt without it"),
    "ORNAVEL.PRO": optional("the ORNAVEL edition's profile; that edition starts without one"),
    "KOLDERA/PHONMIN.TTE": optional("an outside phonetic user font; [set winuserfont] says when it is missing"),
    "koldera/phonmin.tte": optional("an outside phonetic user font, which tells the editions apart"),
    "melbric/melbric.exe": optional("an outside companion program, which tells the editions apart"),
    "macro/macro1.pro": optional("the keystrokes [playback] plays without a name; [record] writes record.pro"),
    "CD_WHERE.LST": optional("the user's folder bookmarks, which [here] writes to the settings folder"),
    "TABLE.LST": optional("the user's table list, which the forms write to the settings folder"),
    "MYSYMBOL.DAT": optional("the user's symbol pages; the symbol table uses the phrase file without it"),
    "zephlint.bmp": optional("the checker's picture; the progress window shows none without it"),
    "ca.wav": optional(SOUND),
    "down.wav": optional(SOUND),
    "OHOH.WAV": optional(SOUND),
    "beep": elsewhere("the desktop's message beep, no file"),
    # Tranzel: its fix lists beside the library.
    "b5fix.dat": shipped(),
    "GBfix.dat": shipped(),
    "STfix.dat": shipped(),
    "libtranzel_dialogs.so": shipped(),
    "b5_1.ndx": elsewhere("an index Tranzel makes of its fix list in the settings folder"),
    "b5_2.ndx": elsewhere("an index Tranzel makes of its fix list in the settings folder"),
    "key1.ndx": elsewhere("an index Tranzel makes of its fix list in the settings folder"),
    "b5_map.ndx": elsewhere("an index Tranzel makes of its fix list in the settings folder"),
    "gb_1.ndx": elsewhere("an index Tranzel makes of its fix list in the settings folder"),
    "gb_2.ndx": elsewhere("an index Tranzel makes of its fix list in the settings folder"),
    "key2.ndx": elsewhere("an index Tranzel makes of its fix list in the settings folder"),
    "gb_map.ndx": elsewhere("an index Tranzel makes of its fix list in the settings folder"),
    "tranzel.ini": elsewhere(SETTINGS),
    "backups.lst": elsewhere("the editor's record of the backups it made, in its state folder"),
    # Orthel: its dictionaries in the ZEPHLINT folder beside the programs.
    "ZEPHLINT": shipped(),
    "SUGEST.DIC": shipped("ZEPHLINT/SUGEST.DIC"),
    "english.dct": shipped("ZEPHLINT/english.dct"),
    "phrase.dct": shipped("ZEPHLINT/phrase.dct"),
    "phrase.idx": shipped("ZEPHLINT/phrase.idx"),
    "corpus.dct": shipped("ZEPHLINT/corpus.dct"),
    "corpus.idx": shipped("ZEPHLINT/corpus.idx"),
    "corpus.row": shipped("ZEPHLINT/corpus.row"),
    "wordfreq.dct": shipped("ZEPHLINT/wordfreq.dct"),
    "ZEPHLINT.INI": optional("the checker's settings; the user's copy is made in the settings folder"),
    "ZEPHLINT.BMP": optional("the checker's picture; its about box shows none without it"),
    "corpus.db": elsewhere(TRAINING),
    "corpus.map": elsewhere(TRAINING),
    "english.com": elsewhere(TRAINING),
    "english.odb": elsewhere(TRAINING),
    "phrase.db": elsewhere(TRAINING),
    "train.lst": elsewhere(TRAINING),
    "big5chk.log": elsewhere(TRAINING),
    # Prentis, Dabrix, Postrel, Contexo and the outside programs.
    "prentis-window": shipped(),
    "dabrix-window": shipped(),
    "libcontexo.so": shipped(),
    "Quillar.TXT": shipped(),
    "QLReadme.TXT": shipped(),
    "qxdll": optional("an outside conversion program that Prentis starts when a document asks for it"),
    "postrel.ini": optional("settings an administrator may put beside Postrel; else the settings folder's"),
    "qx6.ini": optional("the editor's hand-over an administrator may put beside Postrel; else the settings folder's"),
    # Files of other folders.
    "SCRIVANE.INI": elsewhere(SETTINGS),
    "ORNAVEL.INI": elsewhere(SETTINGS),
    "FILE.INI": elsewhere(SETTINGS),
    "AUTOSAVE.PRO": elsewhere(SETTINGS),
    "registry.ini": elsewhere(SETTINGS),
    "prentis.ini": elsewhere(SETTINGS),
    "dabrix.ini": elsewhere(SETTINGS),
    "mail_log.txt": elsewhere(SETTINGS),
    "handover.ini": elsewhere("Postrel's copy of a hand-over in a private folder of its own"),
    "myphrase.dat": elsewhere(SETTINGS),
    "MYPHRASE.DAT": elsewhere("a name the file log and the backups leave out"),
    "PNTCODE.DAT": elsewhere("a name the file log leaves out"),
    "IMMLIST.TXT": elsewhere(TEMP),
    "FaxLog.txt": elsewhere(TEMP),
    "faxlog.txt": elsewhere(TEMP),
    "FaxNumber.lst": elsewhere(TEMP),
    "record.pro": elsewhere(TEMP),
    "topdir.qx_": elsewhere(TEMP),
    "_XXXXXX.QX_": elsewhere(TEMP),
    "_qxword.txt": elsewhere(TEMP),
    "converted.txt": elsewhere(TEMP),
    "libmdbodbc.so": elsewhere("the system's ODBC driver for Access files"),
    "odbc.ini": elsewhere("the ODBC data source definitions, read through the system's ODBC library"),
    "NOTEPAD.EXE": elsewhere("the text editor prentis.ini names, looked for on the PATH"),
    "xxx.TXT": elsewhere("the output file Dabrix offers when none is named"),
}

ENDINGS = (r"dat|txt|pro|lst|ini|pop|m2d|dic|tbl|png|xml|so|tte|15m|24m|wav|bmp|idx|db|dct|row|map|odb|com|"
           r"ndx|wmf|exe|jpg|gif|ico|pfm|ttf|qx_")
NAME_LITERAL = re.compile(r'"/?([A-Za-z0-9_][A-Za-z0-9_./-]*\.(?:' + ENDINGS + r'))"', re.I)
# The lookups that find a file beside the programs, and what asks through them.
LOOKUP_CALL = re.compile(r'\b(?:program_file|find_data_file|find_data|data_path|read_exact|companion_program|'
                         r'play_sound|writable_data_file)\(\s*"([^"\\]+)"'
                         r'|\bfind_in_folder\([^;"]*?,\s*"([^"\\]+)"')
POPUP = re.compile(r'\bpopupmenu\s+([^\]\s"]+)', re.I)
DIRECT_JOIN = re.compile(r'program_folder\(\)\s*/(?![/*])')
SKIPPED_FOLDERS = ("tests", "bench", "fuzz", "gen", "tools", "data", "testing")

failures = 0


def check(what, ok, detail=""):
    global failures
    print(("ok: " if ok else "FAILED: ") + what + (f" ({detail})" if detail and not ok else ""))
    if not ok:
        failures += 1


def without_comments(text):
    """The text with its // and /* */ comments blanked, string literals kept."""
    out, i, n, quote = [], 0, len(text), None
    while i < n:
        c = text[i]
        if quote:
            out.append(c)
            if c == "\\" and i + 1 < n:
                out.append(text[i + 1])
                i += 2
                continue
            if c == quote or c == "\n":
                quote = None
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            out.append("\n" * text.count("\n", i, n if end < 0 else end))
            i = n if end < 0 else end + 2
            continue
        else:
            if c in "\"'":
                quote = c
            out.append(c)
        i += 1
    return "".join(out)


def program_sources(source_dir):
    for root, folders, files in os.walk(source_dir):
        relative = os.path.relpath(root, source_dir)
        if relative == ".":
            folders[:] = [f for f in folders if not f.startswith((".", "build"))]
        folders[:] = [f for f in folders if f not in SKIPPED_FOLDERS]
        for name in sorted(files):
            if name.endswith((".cpp", ".h")) and not name.endswith("_test.cpp"):
                yield os.path.join(root, name)


def asked_names(source_dir):
    """{name: [file:line, ...]} of every name the programs' sources ask for."""
    asked, joins = {}, []
    for path in program_sources(source_dir):
        relative = os.path.relpath(path, source_dir)
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = without_comments(f.read()).split("\n")
        for number, line in enumerate(lines, 1):
            found = set(NAME_LITERAL.findall(line))
            for call in LOOKUP_CALL.findall(line):
                found.update(n for n in call if n)
            found.update(POPUP.findall(line))
            for name in found:
                if " " in name or "[" in name:
                    continue
                asked.setdefault(name.lstrip("/"), []).append(f"{relative}:{number}")
            if DIRECT_JOIN.search(line) and relative != os.path.join("platform", "folders.cpp"):
                joins.append(f"{relative}:{number}: {line.strip()}")
    return asked, joins


def fold(name):
    return "".join(c.lower() if c.isascii() else c for c in name)


def find_in_folder(folder, name):
    """The programs' lookup: the exact name, else each part without regard to case."""
    exact = os.path.join(folder, name)
    if os.path.exists(exact):
        return exact
    current = folder
    for part in [p for p in name.split("/") if p]:
        step = os.path.join(current, part)
        if not os.path.exists(step):
            try:
                entries = sorted(os.listdir(current))
            except OSError:
                return None
            matches = [e for e in entries if fold(e) == fold(part)]
            if not matches:
                return None
            step = os.path.join(current, matches[0])
        current = step
    return current


def names_in_shipped_data(folder):
    """Menus the shipped menus and profile open, pictures the frame catalogue names."""
    names = {}
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        if not os.path.isfile(path) or not re.search(r"\.(m2d|pop|lst|pro)$", entry, re.I):
            continue
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        for name in POPUP.findall(text):
            names.setdefault(name, []).append(entry)
    outbox = find_in_folder(folder, "outbox.ini")
    if outbox:
        with open(outbox, "rb") as f:
            for name in re.findall(rb"^fig\d+=([^,\r\n]+),", f.read(), re.M):
                names.setdefault("outbox/" + name.decode("latin-1").strip(), []).append("outbox.ini")
    return names


def check_program_folder(label, folder):
    for name, (kind, path) in sorted(NAMES.items()):
        if kind != "shipped":
            continue
        wanted = path or name
        found = find_in_folder(folder, wanted)
        check(f"{label}: {wanted} is found", bool(found) and (os.path.isdir(found) or os.path.getsize(found) > 0),
              "not there" if not found else "empty")
        # Asked in another case than shipped: the lookup is what finds it.
        if found and os.path.relpath(found, folder) != wanted:
            print(f"   ({wanted} is shipped as {os.path.relpath(found, folder)})")
    for name, where in sorted(names_in_shipped_data(folder).items()):
        check(f"{label}: {name}, named in {', '.join(sorted(set(where)))}, is found",
              bool(find_in_folder(folder, name)))


def check_no_case_twins(label, folder):
    for root, _, files in os.walk(folder):
        seen = {}
        for name in files:
            seen.setdefault(fold(name), []).append(name)
        twins = [v for v in seen.values() if len(v) > 1]
        check(f"{label}: no two files of {os.path.relpath(root, folder)} differ only in case", not twins, str(twins))


def check_help(label, folder):
    """[help save] in a fresh editor finds "[save]" in the shipped help text."""
    work = tempfile.mkdtemp(prefix="shipped_names_")
    try:
        with open(os.path.join(work, "m.pro"), "w") as f:
            f.write("[e f.txt][help save]")
        env = dict(os.environ, SCRIVANE_HOME=os.path.join(work, "home"), HOME=work, TMPDIR=work)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        run = subprocess.run([os.path.join(folder, "scrivane"), "--headless", "m.pro"], cwd=work, env=env,
                             capture_output=True, timeout=120)
        out = run.stdout.decode("latin-1")
        current = re.search(r"^current (.*) line (\d+) column (\d+)$", out, re.M)
        check(f"{label}: [help save] ends without an error", run.returncode == 0 and "error 54" not in out, out)
        check(f"{label}: [help save] opens the shipped help text",
              bool(current) and current.group(1) == os.path.join(folder, "scrivane.txt"), out)
        if current:
            with open(current.group(1), "rb") as f:
                line = f.read().split(b"\n")[int(current.group(2)) - 1]
            column = int(current.group(3))
            check(f"{label}: [help save] stands on [save]", line[column - 2:column + 4] == b"[save]", repr(line))
        check(f"{label}: nothing is made in the program folder",
              not os.path.exists(os.path.join(folder, "SCRIVANE.TXT")))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    source_dir, build_dir = sys.argv[1], sys.argv[2]
    asked, joins = asked_names(source_dir)
    for name, where in sorted(asked.items()):
        check(f"{name} is listed", name in NAMES, "asked for in " + ", ".join(where) + ": add it to NAMES")
    for name in sorted(set(NAMES) - set(asked)):
        check(f"{name} is still asked for", False, "no program names it any more: remove it from NAMES")
    check("no code joins a name to the program folder itself", not joins, "; ".join(joins))

    bin_dir = os.path.join(build_dir, "bin")
    check_program_folder("build", bin_dir)
    check_help("build", bin_dir)

    prefix = tempfile.mkdtemp(prefix="shipped_names_prefix_")
    try:
        install = subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], capture_output=True,
                                 timeout=600)
        check("cmake --install into a temporary prefix", install.returncode == 0, install.stderr.decode()[-2000:])
        if install.returncode == 0:
            installed = os.path.join(prefix, "lib", "scrivane")
            check_program_folder("install", installed)
            check_no_case_twins("install", installed)
            check_help("install", installed)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)

    if failures:
        print(f"{failures} failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
