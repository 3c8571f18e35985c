#!/usr/bin/env python3
"""The Windows packaging as a Windows machine would see it, read back from
what the build made, held against what the installers must do:

  check.py msi FILE.msi SOURCE_DIR VERSION       the MSI's tables and summary
  check.py setup SCRIPT.nsi SETUP.exe SOURCE_DIR VERSION
                                                  what the setup wizard installs
                                                  and its uninstaller removes
  check.py resources FILE.exe SOURCE_DIR VERSION  the program's version
                                                  resource, manifest and icon

SOURCE_DIR is the project's root (LICENSE gives the copyright line and the
publisher). Each difference is said with the file to edit; if the new value
is meant, the expected one below changes with it, and so do README.md's «On
Windows» and the Wine tests of tests/windows/ that look at the same thing.
"""

import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

WXS = "packaging/windows/zorvel.wxs.in"
NSI = "packaging/windows/zorvel.nsi.in"
RC = "packaging/windows/zorvel.rc.in"
MANIFEST = "packaging/windows/zorvel.manifest.in"
HERE = "tests/windows-sources/check.py"

# Every version's MSI shares it, and the setup wizard finds the MSI's install by it.
UPGRADE_CODE = "{25BFB9C1-9520-4732-AB31-D8F290AD44FD}"
# A component keeps its code from one version to the next, or an upgrade
# leaves the older one's files behind.
COMPONENTS = {
    "Program": ("{FF3421E0-3EB4-4D99-96D0-9C09D146C935}", "INSTALLDIR"),
    "StartMenuShortcut": ("{7240C728-B944-497F-B409-A17B420456F0}", "ProgramMenuFolder"),
}
DOWNGRADE = "Уже установлена более новая версия Zorvel."
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorvel"

problems = []


def differs(what, edit):
    problems.append((what, edit))


def finish(name, done, wine=""):
    if problems:
        for what, edit in problems:
            print(f"{name}: {what}\n    edit {edit}", file=sys.stderr)
        also = f", and the Wine tests that look for the same ({wine})" if wine else ""
        print(
            f"{name}: {len(problems)} difference(s); where a new value is meant, change "
            f"the expected one in {HERE}, what README.md's «On Windows» says of it{also}",
            file=sys.stderr,
        )
        sys.exit(1)
    print(f"{name}: {done}")


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout


def publisher(source_dir):
    with open(os.path.join(source_dir, "LICENSE"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("Copyright "):
                line = line.strip()
                return line, re.sub(r"^Copyright \(c\) [0-9]+ ", "", line)
    sys.exit("check.py: no copyright line in LICENSE")


# The MSI


def table(msi, name):
    """The rows of an MSI table as dictionaries by column name."""
    lines = run("msiinfo", "export", msi, name).decode("utf-8").split("\r\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def check_msi(msi, source_dir, version):
    _, company = publisher(source_dir)

    summary = run("msiinfo", "suminfo", msi).decode("utf-8")
    for field, want, edit in [
        ("Template", "x64;1049", "packaging/windows/msi-language.cmake (the summary's language)"),
        ("Subject", f"Zorvel {version}", "packaging/windows/installers.cmake (SUBJECT)"),
        ("Author", company, "LICENSE (its copyright line)"),
    ]:
        got = re.search(rf"^{field}: (.*)$", summary, re.M)
        got = got.group(1) if got else None
        if got != want:
            differs(f"the summary's {field} is {got!r}, not {want!r}", edit)

    properties = {row["Property"]: row["Value"] for row in table(msi, "Property")}
    for name, want, edit in [
        ("ProductName", "Zorvel", WXS + " (Product Name)"),
        ("ProductVersion", version, "CMakeLists.txt (project VERSION)"),
        ("Manufacturer", company, "LICENSE (its copyright line)"),
        ("ProductLanguage", "1049", WXS + " (Product Language)"),
        ("UpgradeCode", UPGRADE_CODE, WXS + " (Product UpgradeCode; every version keeps it)"),
        ("ALLUSERS", "1", WXS + ' (Package InstallScope="perMachine")'),
        ("ARPPRODUCTICON", "zorvel.ico", WXS + " (the ARPPRODUCTICON property)"),
        ("ARPNOMODIFY", "1", WXS + " (the ARPNOMODIFY property)"),
        ("ARPNOREPAIR", "1", WXS + " (the ARPNOREPAIR property)"),
    ]:
        if properties.get(name) != want:
            differs(f"the property {name} is {properties.get(name)!r}, not {want!r}", edit)

    # Where the program goes: Program Files\Zorvel.
    directories = {row["Directory"]: row for row in table(msi, "Directory")}
    install = directories.get("INSTALLDIR", {})
    where = (install.get("Directory_Parent"), install.get("DefaultDir"))
    if where != ("ProgramFiles64Folder", "Zorvel"):
        differs(
            f"INSTALLDIR is {install.get('DefaultDir')!r} in {install.get('Directory_Parent')!r}, "
            "not 'Zorvel' in 'ProgramFiles64Folder' (Program Files\\Zorvel)",
            WXS + " (the Directory elements)",
        )

    files = [(row["FileName"], row["Component_"]) for row in table(msi, "File")]
    if files != [("Zorvel.exe", "Program")]:
        differs(f"the files installed are {files}, not Zorvel.exe alone in Program",
                WXS + " (File)")

    components = {row["Component"]: row for row in table(msi, "Component")}
    if set(components) != set(COMPONENTS):
        differs(f"the components are {sorted(components)}, not {sorted(COMPONENTS)}", WXS)
    for name, (code, directory) in COMPONENTS.items():
        row = components.get(name)
        if not row:
            continue
        if row["ComponentId"] != code:
            differs(f"component {name} has the code {row['ComponentId']}, not {code} "
                    "(a component keeps its code)", WXS + f" (Component {name} Guid)")
        if row["Directory_"] != directory:
            differs(f"component {name} is in {row['Directory_']!r}, not {directory!r}", WXS)
        if not int(row["Attributes"]) & 256:
            differs(f"component {name} is not 64-bit", WXS + f' (Component {name} Win64="yes")')

    # The one shortcut, in the Start menu, kept by a value of the installer's
    # own under HKLM (a per-machine install).
    shortcuts = [
        (row["Name"], row["Directory_"], row["Target"], row["WkDir"], row["Component_"])
        for row in table(msi, "Shortcut")
    ]
    want = [("Zorvel", "ProgramMenuFolder", "[INSTALLDIR]Zorvel.exe", "INSTALLDIR",
             "StartMenuShortcut")]
    if shortcuts != want:
        differs(
            "the shortcuts (name, folder, target, working folder, component) are "
            f"{shortcuts}, not {want}",
            WXS + " (Shortcut)",
        )
    values = table(msi, "Registry")
    registry = [(row["Root"], row["Key"], row["Name"], row["Component_"]) for row in values]
    want = [("2", "Software\\Zorvel", "StartMenuShortcut", "StartMenuShortcut")]
    if registry != want:
        differs(f"the registry values (root, key, name, component) are {registry}, not {want} "
                "(2 is HKLM)", WXS + " (RegistryValue)")
    key_path = components.get("StartMenuShortcut", {}).get("KeyPath")
    if key_path not in {row["Registry"] for row in values}:
        differs("the Start-menu shortcut's component is not kept by its registry value",
                WXS + " (KeyPath)")

    conditions = {row["Condition"]: row["Description"] for row in table(msi, "LaunchCondition")}
    got = conditions.get("NOT WIX_DOWNGRADE_DETECTED")
    if got != DOWNGRADE:
        differs(
            f"the message that stops a downgrade is {got!r}, not {DOWNGRADE!r}",
            WXS + " (MajorUpgrade DowngradeErrorMessage) or packaging/windows/msi-language.cmake, "
            "which writes it after wixl",
        )
    upgrades = {row["ActionProperty"]: row["UpgradeCode"] for row in table(msi, "Upgrade")}
    if upgrades != {"WIX_UPGRADE_DETECTED": UPGRADE_CODE, "WIX_DOWNGRADE_DETECTED": UPGRADE_CODE}:
        differs(f"the versions it replaces and refuses are found by {upgrades}, "
                "not by the upgrade code alone", WXS + " (MajorUpgrade)")

    finish("windows_msi", f"Zorvel {version}: the tables and the summary as expected",
           "tests/windows/test_msi.sh")


# The setup wizard


def tokens(line):
    """An NSIS line's words: quoted in "", '' or ``, or bare."""
    return [next(g for g in m.groups() if g is not None)
            for m in re.finditer(r'"([^"]*)"|\'([^\']*)\'|`([^`]*)`|(\S+)', line)]


def read_script(path):
    """The script's commands, with its !defines put in, each with the block it
    is in: ("install" or "uninstall", the section's or function's name)."""
    defines = {}
    commands = []
    block = None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line[0] in ";#":
                continue
            for _ in range(5):
                line = re.sub(r"\$\{(\w+)\}", lambda m: defines.get(m.group(1), m.group(0)), line)
            words = tokens(line)
            if words[0] == "!define" and len(words) >= 3 and not words[1].startswith("/"):
                defines[words[1]] = words[2]
            elif words[0] in ("Section", "Function"):
                name = words[1] if len(words) > 1 else ""
                side = "uninstall" if name == "Uninstall" or name.startswith("un.") else "install"
                block = (side, name)
            elif words[0] in ("SectionEnd", "FunctionEnd"):
                block = None
            commands.append((block, words))
    return defines, commands


def check_setup(script, setup, source_dir, version):
    copyright_line, company = publisher(source_dir)
    defines, commands = read_script(script)

    def on(side):
        return [words for block, words in commands if block and block[0] == side]

    install, uninstall = on("install"), on("uninstall")

    # What the setup puts on the machine: files, shortcuts, its uninstaller.
    out_path, placed, made_dirs = None, {}, []
    for words in install:
        if words[0] == "SetOutPath":
            out_path = words[1]
            made_dirs.append(out_path)
        elif words[0] == "File":
            placed[f"{out_path}\\{words[-1]}"] = "file"
        elif words[0] == "WriteUninstaller":
            placed[words[1]] = "uninstaller"
        elif words[0] == "CreateShortcut":
            placed[words[1]] = f"shortcut to {words[2]}"
    want = {
        "$INSTDIR\\Zorvel.exe": "file",
        "$INSTDIR\\uninstall.exe": "uninstaller",
        "$SMPROGRAMS\\Zorvel.lnk": "shortcut to $INSTDIR\\Zorvel.exe",
        "$DESKTOP\\Zorvel.lnk": "shortcut to $INSTDIR\\Zorvel.exe",
    }
    for path in sorted(set(want) | set(placed)):
        got, meant = placed.get(path), want.get(path)
        if got == meant:
            continue
        if not meant:
            what = f"the setup makes {path} ({got}), which it is not expected to make"
        elif not got:
            what = f"the setup no longer makes {path} ({meant})"
        else:
            what = f"the setup makes {path} as a {got}, not as a {meant}"
        differs(what, NSI + " (File, CreateShortcut, WriteUninstaller)")

    # The entry among the installed programs.
    entry = {}
    for words in install:
        if words[0] in ("WriteRegStr", "WriteRegDWORD") and words[1:3] == ["HKLM", UNINSTALL_KEY]:
            entry[words[3]] = (words[0], words[4])
        elif words[0] in ("WriteRegStr", "WriteRegDWORD", "WriteRegExpandStr", "WriteRegBin"):
            differs(f"the setup writes {words[3]} to {words[1]}\\{words[2]}, outside its entry",
                    NSI + f" ({words[0]})")
    want = {
        "DisplayName": ("WriteRegStr", "Zorvel"),
        "DisplayVersion": ("WriteRegStr", version),
        "Publisher": ("WriteRegStr", company),
        "DisplayIcon": ("WriteRegStr", "$INSTDIR\\Zorvel.exe,0"),
        "InstallLocation": ("WriteRegStr", "$INSTDIR"),
        "UninstallString": ("WriteRegStr", '"$INSTDIR\\uninstall.exe"'),
        "QuietUninstallString": ("WriteRegStr", '"$INSTDIR\\uninstall.exe" /S'),
        "NoModify": ("WriteRegDWORD", "1"),
        "NoRepair": ("WriteRegDWORD", "1"),
        "EstimatedSize": ("WriteRegDWORD", "$0"),
    }
    def written(value):
        return f"{value[0]} {value[1]!r}" if value else "not written"

    for name in sorted(set(want) | set(entry)):
        if entry.get(name) != want.get(name):
            differs(f"the entry's {name} is {written(entry.get(name))}, "
                    f"not {written(want.get(name))}",
                    NSI + " (the WriteReg lines of the Section)")

    # The uninstaller takes away each of them, the folder after its files.
    removed = {}
    for index, words in enumerate(uninstall):
        if words[0] in ("Delete", "RMDir", "DeleteRegKey"):
            removed[tuple(w for w in words[1:] if not w.startswith("/"))] = index
    for path in placed:
        if (path,) not in removed:
            differs(f"the uninstaller leaves {path}: it has no Delete \"{path}\"",
                    NSI + ' (Section "Uninstall")')
    for folder in made_dirs:
        if (folder,) not in removed:
            differs(f"the uninstaller leaves the folder {folder}: it has no RMDir \"{folder}\"",
                    NSI + ' (Section "Uninstall")')
        else:
            inside = [p for p in placed if p.startswith(folder + "\\")]
            later = [p for p in inside if removed.get((p,), -1) > removed[(folder,)]]
            if later:
                differs(f"the uninstaller removes {folder} before {', '.join(later)}, so the folder stays",
                        NSI + ' (Section "Uninstall": RMDir after the Deletes)')
    if entry and ("HKLM", UNINSTALL_KEY) not in removed:
        differs(f"the uninstaller leaves the entry HKLM\\{UNINSTALL_KEY}: it has no DeleteRegKey for it",
                NSI + ' (Section "Uninstall")')

    # The Start menu and the desktop of all users, on both sides.
    for side, words_list, where in [("setup", install, ".onInit and the Section"),
                                    ("uninstaller", uninstall, "un.onInit")]:
        if ["SetShellVarContext", "all"] not in words_list:
            differs(f"the {side} does not use the folders of all users (SetShellVarContext all), "
                    "so its shortcuts go to one user's", NSI + f" ({where})")

    languages = [words[2] for _, words in commands if words[:2] == ["!insertmacro", "MUI_LANGUAGE"]]
    if languages != ["English", "Russian"]:
        differs(f"the languages are {languages}, not English (for any other system) then Russian",
                NSI + " (MUI_LANGUAGE)")
    texts = {}
    for _, words in commands:
        if words[0] == "LangString":
            texts.setdefault(words[1], set()).add(words[2])
    for name, langs in sorted(texts.items()):
        if langs != {"${LANG_ENGLISH}", "${LANG_RUSSIAN}"}:
            differs(f"the text {name} is given for {sorted(langs)}, not for English and Russian",
                    NSI + " (LangString)")
    if defines.get("MSI_UPGRADE_CODE") != UPGRADE_CODE:
        differs(f"the MSI's upgrade code, by which the setup finds the MSI's install, is "
                f"{defines.get('MSI_UPGRADE_CODE')!r}, not the MSI's {UPGRADE_CODE}",
                NSI + " (MSI_UPGRADE_CODE)")

    # The setup wizard as makensis made it: its version and its request for
    # an administrator.
    if setup:
        strings = version_strings(setup, "the setup wizard", NSI + " (VIAddVersionKey)")
        for name, want_value in [("ProductName", "Zorvel"), ("ProductVersion", version),
                                 ("CompanyName", company), ("LegalCopyright", copyright_line)]:
            if strings.get(name) != want_value:
                differs(f"the setup wizard's {name} is {strings.get(name)!r}, not {want_value!r}",
                        NSI + " (VIAddVersionKey)")
        level = manifest(setup).find(".//{*}requestedExecutionLevel")
        if level is None or level.get("level") != "requireAdministrator":
            differs("the setup wizard does not ask for an administrator",
                    NSI + " (RequestExecutionLevel admin)")

    finish("windows_setup",
           f"Zorvel {version}: what the setup installs, its entry and its removal as expected",
           "tests/windows/test_setup.sh, test_wizard.py")


# The resources


def resources(exe):
    listing = run("wrestool", "-l", exe).decode("utf-8")
    return set(int(t) for t in re.findall(r"--type=(\d+)", listing))


def resource(exe, kind):
    return run("wrestool", "-x", "-R", f"--type={kind}", exe)


def manifest(exe):
    return ET.fromstring(resource(exe, 24))


def version_blocks(data, offset=0, end=None):
    """The blocks of a VS_VERSIONINFO: (key, value bytes, is text, children)."""
    end = len(data) if end is None else end
    blocks = []
    while offset + 6 <= end:
        length, value_length, is_text = struct.unpack_from("<HHH", data, offset)
        if length == 0:
            break
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        size = value_length * 2 if is_text else value_length
        value = data[value_at:value_at + size]
        children_at = (value_at + size + 3) & ~3
        blocks.append((key, value, is_text, version_blocks(data, children_at, offset + length)))
        offset = (offset + length + 3) & ~3
    return blocks


def version_info(exe):
    return version_blocks(resource(exe, 16))[0]


def version_strings(exe, what, edit):
    _, _, _, children = version_info(exe)
    for key, _, _, tables in children:
        if key == "StringFileInfo" and tables:
            return {k: v.decode("utf-16-le").rstrip("\0") for k, v, _, _ in tables[0][3]}
    differs(f"{what} has no version texts (StringFileInfo)", edit)
    return {}


def check_resources(exe, source_dir, version):
    copyright_line, company = publisher(source_dir)
    kinds = resources(exe)
    for kind, what in [(14, "icon"), (16, "version resource"), (24, "manifest")]:
        if kind not in kinds:
            differs(f"Zorvel.exe has no {what}", RC)
    if problems:
        finish("windows_resources", "")

    key, fixed, _, children = version_info(exe)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    number = tuple(int(n) for n in version.split(".")) + (0,)

    def quad(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    if key != "VS_VERSION_INFO" or signature != 0xFEEF04BD:
        differs("the version resource is no VS_VERSION_INFO", RC)
    for what, got in [("FILEVERSION", quad(file_ms, file_ls)),
                      ("PRODUCTVERSION", quad(product_ms, product_ls))]:
        if got != number:
            differs(f"its {what} is {'.'.join(map(str, got))}, not {'.'.join(map(str, number))}",
                    RC + " (from CMakeLists.txt's project VERSION)")
    tables = [t for k, _, _, ts in children if k == "StringFileInfo" for t in ts]
    if [t[0] for t in tables] != ["041904B0"]:
        differs(f"its texts are in the blocks {[t[0] for t in tables]}, "
                "not in Russian and Unicode alone (041904B0)", RC)
    strings = version_strings(exe, "Zorvel.exe", RC)
    want = {
        "CompanyName": company,
        "FileDescription": "Zorvel",
        "FileVersion": version,
        "InternalName": "Zorvel",
        "LegalCopyright": copyright_line,
        "OriginalFilename": "Zorvel.exe",
        "ProductName": "Zorvel",
        "ProductVersion": version,
    }
    for name in sorted(set(want) | set(strings)):
        if strings.get(name) != want.get(name):
            differs(f"the version's {name} is {strings.get(name)!r}, not {want.get(name)!r}",
                    RC + " (StringFileInfo)")
    translations = [value for k, _, _, values in children if k == "VarFileInfo"
                    for name, value, _, _ in values if name == "Translation"]
    if translations != [struct.pack("<HH", 0x419, 1200)]:
        differs("its translation is not Russian in Unicode (0x419, 1200)", RC + " (VarFileInfo)")

    root = manifest(exe)
    identity = root.find("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")
    got = None
    if identity is not None:
        got = tuple(identity.get(a) for a in ("name", "version", "processorArchitecture"))
    if got != ("Zorvel", f"{version}.0", "amd64"):
        differs(f"the manifest's identity (name, version, architecture) is {got}, not "
                f"('Zorvel', '{version}.0', 'amd64')", MANIFEST + " (assemblyIdentity)")
    checks = [
        (".//{*}dependentAssembly/{*}assemblyIdentity"
         "[@name='Microsoft.Windows.Common-Controls'][@version='6.0.0.0']",
         "common controls 6 (the system's look of its own boxes)", "dependency"),
        (".//{*}supportedOS[@Id='{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}']", "Windows 10 and 11",
         "supportedOS"),
        (".//{*}dpiAwareness", "per-monitor DPI awareness v2", "dpiAwareness"),
        (".//{*}requestedExecutionLevel[@level='asInvoker']",
         "a start without an administrator (asInvoker)",
         "requestedExecutionLevel"),
    ]
    for path, what, element in checks:
        found = root.find(path)
        if found is None or (element == "dpiAwareness" and found.text != "PerMonitorV2"):
            differs(f"the manifest does not name {what}", MANIFEST + f" ({element})")

    finish("windows_resources",
           f"Zorvel {version}: its version resource, manifest and icon as expected")


def main():
    kind, args = sys.argv[1], sys.argv[2:]
    if kind == "msi":
        check_msi(*args)
    elif kind == "setup":
        script, setup, source_dir, version = args
        check_setup(script, setup if setup != "-" else None, source_dir, version)
    elif kind == "resources":
        check_resources(*args)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
