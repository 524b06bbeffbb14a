"""scripts/apt-plan-check on canned `apt-get install -s` plans: routine
upgrades and new installs pass; removals, downgrades and changes to the
packages the library's build needs are refused with the reason."""
import os
import subprocess

import pytest

SOURCE = os.environ.get("KARTOVEX_SOURCE_DIR",
                        os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(SOURCE, "scripts", "apt-plan-check")
PROTECTED = ["python3-vtk9", "libvtk9-dev", "libgdal-dev"]

NEW = "Inst python3-matplotlib (3.6.3-1+b1 Debian:12.8/stable [amd64])"
CONF = "Conf python3-matplotlib (3.6.3-1+b1 Debian:12.8/stable [amd64])"
UPGRADE = ("Inst libbrotli1 [1.0.9-2+b6] (1.0.9-2+deb12u1 "
           "Debian-Security:12/stable-security [amd64])")
UPGRADE_DEV = ("Inst libbrotli-dev [1.0.9-2+b6] (1.0.9-2+deb12u1 "
               "Debian-Security:12/stable-security [amd64]) []")
REMOVAL = "Remv python3-vtk9 [9.1.0+really9.1.0+dfsg2-5]"
DOWNGRADE = "Inst libfoo1 [2.1-1] (2.0-3 Debian:12.8/stable [amd64])"
VTK_UPGRADE = ("Inst python3-vtk9 [9.1.0+really9.1.0+dfsg2-5] "
               "(9.1.0+really9.1.0+dfsg2-5+deb12u1 Debian:12.8/stable [amd64])")
VTK_ARCH_UPGRADE = VTK_UPGRADE.replace("python3-vtk9", "python3-vtk9:amd64", 1)
REINSTALL = "Inst libfoo1 [2.1-1] (2.1-1 Debian:12.8/stable [amd64])"
HEADER = "NOTE: This is only a simulation!\nReading package lists..."

CASES = [
    # (name, plan lines, accepted, words every refusal line must carry)
    ("plain new install", [NEW, CONF], True, []),
    ("upgrade of an unrelated library", [UPGRADE, UPGRADE_DEV, NEW], True, []),
    ("same version again", [REINSTALL], True, []),
    ("nothing to do", [], True, []),
    ("removal", [REMOVAL, NEW], False,
     ["python3-vtk9 9.1.0+really9.1.0+dfsg2-5 would be removed"]),
    ("removal without a version", ["Remv oldpkg"], False, ["oldpkg would be removed"]),
    ("downgrade", [DOWNGRADE], False, ["libfoo1 2.1-1 would be downgraded to 2.0-3"]),
    ("upgrade of a package the build needs", [VTK_UPGRADE], False,
     ["python3-vtk9", "needs", "9.1.0+really9.1.0+dfsg2-5+deb12u1"]),
    ("the same with an architecture suffix", [VTK_ARCH_UPGRADE], False,
     ["python3-vtk9:amd64", "needs"]),
    ("mixture: routine lines and a removal and a downgrade",
     [NEW, UPGRADE, REMOVAL, DOWNGRADE, CONF], False,
     ["python3-vtk9", "removed", "libfoo1", "downgraded"]),
]


def run_check(lines, protected=PROTECTED):
    plan = HEADER + "\n" + "\n".join(lines) + "\n"
    return subprocess.run(["bash", CHECK, *protected], input=plan, text=True,
                          capture_output=True, check=False)


@pytest.mark.parametrize("name,lines,accepted,words", CASES, ids=[c[0] for c in CASES])
def test_plan_verdicts(name, lines, accepted, words):
    result = run_check(lines)
    assert result.stderr == ""
    if accepted:
        assert result.returncode == 0, result.stdout
        assert result.stdout == ""
    else:
        assert result.returncode == 1
        for word in words:
            assert word in result.stdout, (word, result.stdout)


def test_mixture_reports_each_reason_once():
    result = run_check([NEW, UPGRADE, REMOVAL, DOWNGRADE, VTK_UPGRADE.replace(
        "python3-vtk9", "libvtk9-dev", 1)])
    assert result.returncode == 1
    assert result.stdout.splitlines() == [
        "python3-vtk9 9.1.0+really9.1.0+dfsg2-5 would be removed",
        "libfoo1 2.1-1 would be downgraded to 2.0-3",
        "libvtk9-dev 9.1.0+really9.1.0+dfsg2-5, which the library's build needs, "
        "would be replaced by 9.1.0+really9.1.0+dfsg2-5+deb12u1",
    ]


def test_protected_list_is_setups_own():
    listed = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "setup"), "--list"],
                            text=True, capture_output=True, check=True).stdout.split()
    assert {"python3-vtk9", "libvtk9-dev", "libgdal-dev"} <= set(listed)
    # An upgrade of an unprotected library passes even with the whole list.
    assert run_check([UPGRADE], protected=listed).returncode == 0
    assert run_check([VTK_UPGRADE], protected=listed).returncode == 1
