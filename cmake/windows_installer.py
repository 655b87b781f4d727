#!/usr/bin/env python3
"""Writes the WiX source of the Windows installer (wixl builds it) for the files
of the unpacked zip, so that the installer holds what the zip holds:

    windows_installer.py FOLDER VERSION HOMEPAGE OUT.wxs

It installs for the user alone, without an administrator: into
%LOCALAPPDATA%\\Programs\\Korvel Data Converter, with an entry in the Start menu,
one in the list of installed programs, and *.tbl opening in the window. Every
component's key is a value under HKEY_CURRENT_USER, as Windows Installer wants
of files in a user's profile.
"""
import os
import pathlib
import sys
from xml.sax.saxutils import quoteattr

# The same for every version, so that a new one replaces the one installed.
UPGRADE_CODE = "DA08F619-B208-4D82-B7D8-CADE0BA9100F"
PRODUCT = "Korvel Data Converter"
KEY = r"Software\Korvel\Data Converter"
PROG_ID = "Korvel.DataConverter.tbl"
WINDOW = "korvel-converter.exe"


def source(file):
    """A file's path as wixl takes it: from the folder it runs in."""
    return os.path.relpath(file)


def attrs(**values):
    return "".join(f" {name}={quoteattr(str(value))}" for name, value in values.items())


def key_value(name):
    return f"<RegistryValue{attrs(Root='HKCU', Key=KEY, Name=name, Type='integer', Value=1, KeyPath='yes')}/>"


def folder(path, top, ids):
    """The Directory element of a folder of the zip, one component for its files."""
    number = len(ids)
    ids.append(path)
    directory = "INSTALLDIR" if path == top else f"dir{number}"
    files = sorted(p for p in path.iterdir() if p.is_file())
    lines = [f'<Component Id="files{number}" Guid="*">', key_value(f"files{number}"),
             f"<RemoveFolder{attrs(Id=f'remove{number}', On='uninstall')}/>"]
    for n, file in enumerate(files):
        file_id = "window" if file.name == WINDOW and path == top else f"file{number}_{n}"
        lines.append(f"<File{attrs(Id=file_id, Name=file.name, Source=source(file))}/>")
    if path == top:
        lines += association()
    lines.append("</Component>")
    for sub in sorted(p for p in path.iterdir() if p.is_dir()):
        lines += folder(sub, top, ids)
    name = PRODUCT if path == top else path.name
    return [f"<Directory{attrs(Id=directory, Name=name)}>", *lines, "</Directory>"]


def association():
    """*.tbl opens in the window, and the window is among the programs offered for it."""
    classes = r"Software\Classes"
    values = [
        (rf"{classes}\.tbl", None, PROG_ID),
        (rf"{classes}\.tbl\OpenWithProgids", PROG_ID, ""),
        (rf"{classes}\{PROG_ID}", None, "ZELVIO data file"),
        (rf"{classes}\{PROG_ID}\DefaultIcon", None, f"[#window],0"),
        (rf"{classes}\{PROG_ID}\shell\open\command", None, '"[#window]" "%1"'),
    ]
    out = []
    for key, name, value in values:
        named = {} if name is None else {"Name": name}
        out.append(f"<RegistryValue{attrs(Root='HKCU', Key=key, **named, Type='string', Value=value)}/>")
    return out


def main():
    top, version, homepage, target = sys.argv[1:]
    top = pathlib.Path(top).resolve()
    if not (top / WINDOW).is_file():
        sys.exit(f"windows_installer.py: no {WINDOW} in {top}")
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
        f"<Product{attrs(Id='*', Name=PRODUCT, Manufacturer='the Korvel team', Version=version, Language=1033, UpgradeCode=UPGRADE_CODE)}>",
        f"<Package{attrs(InstallerVersion=500, Compressed='yes', InstallScope='perUser', Description=f'{PRODUCT} {version}', Manufacturer='the Korvel team')}/>",
        f"<MajorUpgrade{attrs(DowngradeErrorMessage=f'A newer {PRODUCT} is installed already.')}/>",
        '<Media Id="1" Cabinet="files.cab" EmbedCab="yes"/>',
        f"<Icon{attrs(Id='icon.exe', SourceFile=source(top / WINDOW))}/>",
        '<Property Id="ARPPRODUCTICON" Value="icon.exe"/>',
        f"<Property{attrs(Id='ARPURLINFOABOUT', Value=homepage)}/>",
        '<Property Id="ARPNOMODIFY" Value="1"/>',
        '<Directory Id="TARGETDIR" Name="SourceDir">',
        '<Directory Id="LocalAppDataFolder"><Directory Id="programs" Name="Programs">',
        *folder(top, top, ids := []),
        "</Directory></Directory>",
        '<Directory Id="ProgramMenuFolder">',
        '<Component Id="menu" Guid="*">',
        f"<Shortcut{attrs(Id='menu_entry', Name=PRODUCT, Description='Converts dated lists into Palm OS databases', Target='[#window]', WorkingDirectory='INSTALLDIR')}/>",
        key_value("menu"),
        "</Component>",
        "</Directory>",
        "</Directory>",
        f"<Feature{attrs(Id='all', Title=PRODUCT, Level=1)}>",
        *(f'<ComponentRef Id="files{n}"/>' for n in range(len(ids))),
        '<ComponentRef Id="menu"/>',
        "</Feature>",
        "</Product>",
        "</Wix>",
    ]
    pathlib.Path(target).write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
