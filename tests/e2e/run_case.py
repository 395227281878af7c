#!/usr/bin/python3
"""Runs one end-to-end case of cases.txt and says whether it passed.

  run_case.py NAME --browser-host BIN --plugin-dir DIR --launcher SO --regsvr BIN

The case's page runs in browser_host under a private virtual X server with the
plug-in folder and the reference launcher registered in a private registry
folder; the page's verdict, then the launcher's whole log (and a screenshot
pixel check when the case has one) decide. Exit status 0 when all agree.
"""
import argparse
import difflib
import json
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_PAGE = os.path.join(HERE, "..", "..", "tools", "browser_host", "run-page.sh")


def read_case(name):
    with open(os.path.join(HERE, "cases.txt"), encoding="utf-8") as table:
        for line in table:
            if not line.strip() or line.startswith("#"):
                continue
            fields = [field.strip() for field in line.rstrip("\n").split("|")]
            if fields[0] != name:
                continue
            env = {}
            for item in filter(None, fields[5:]):
                key, _, value = item.partition("=")
                env[key] = value
            return {"page": fields[1], "url": fields[2], "log": fields[3], "pixels": fields[4], "env": env}
    sys.exit(f"run_case.py: no case {name} in cases.txt")


def check_pixels(pair, png):
    """'X,Y!=U,V': the pixel at X,Y differs from the one at U,V."""
    left, right = pair.split("!=")
    (x, y), (u, v) = (map(int, left.split(",")), map(int, right.split(",")))
    with Image.open(png) as image:
        rgb = image.convert("RGB")
        inside, outside = rgb.getpixel((x, y)), rgb.getpixel((u, v))
    print(f"run_case.py: pixel {x},{y} = {inside}, pixel {u},{v} = {outside}")
    return inside != outside


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case")
    for option in ("--browser-host", "--plugin-dir", "--launcher", "--regsvr"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    case = read_case(args.case)

    with tempfile.TemporaryDirectory(prefix="zuradidi-e2e-") as work:
        site = os.path.join(work, "site")
        shutil.copytree(os.path.join(HERE, "pages"), site)
        for helper in ("tovask-launcher.js", "tovask-launcher.mjs"):
            shutil.copy(os.path.join(HERE, "..", "..", "web", helper), site)
        page_env = {k: v for k, v in case["env"].items() if k not in ("REGISTER", "PLUGIN")}
        with open(os.path.join(site, "launcher-env.js"), "w", encoding="utf-8") as f:
            f.write("var LAUNCHER_ENV = %s;\n" % json.dumps(page_env, ensure_ascii=False))

        # Nothing from the caller's environment may steer the launcher.
        env = {k: v for k, v in os.environ.items() if not k.startswith("TOVASK_LAUNCHER_")}
        env["COMSTANDIN_REGISTRY"] = os.path.join(work, "registry")
        env["BROWSER_HOST"] = args.browser_host
        os.mkdir(env["COMSTANDIN_REGISTRY"], 0o700)
        if case["env"].get("REGISTER", "1") != "0":
            subprocess.run([args.regsvr, "/s", args.launcher], env=env, check=True)
        log = os.path.join(work, "launcher.log")
        env["TOVASK_LAUNCHER_LOG"] = log
        env.update(page_env)

        plugin_dir = args.plugin_dir
        if case["env"].get("PLUGIN", "1") == "0":
            plugin_dir = os.path.join(work, "no-plugins")
            os.mkdir(plugin_dir)
        command = [RUN_PAGE, os.path.join(site, case["page"]), case["url"],
                   "--plugin-dir", plugin_dir, "--timeout", "30"]
        screenshot = os.path.join(work, "page.png")
        if case["pixels"] != "-":
            command += ["--screenshot", screenshot]
        status = subprocess.run(command, env=env).returncode

        problems = []
        if status != 0:
            problems.append(f"browser_host exit status {status}")
        seen = open(log, encoding="utf-8").read() if os.path.exists(log) else ""
        wanted = "" if case["log"] == "-" else open(os.path.join(HERE, "logs", case["log"]), encoding="utf-8").read()
        if seen != wanted:
            problems.append("launcher log differs")
            sys.stdout.writelines(difflib.unified_diff(wanted.splitlines(True), seen.splitlines(True),
                                                       "expected launcher log", "launcher log"))
        if case["pixels"] != "-" and status == 0 and not check_pixels(case["pixels"], screenshot):
            problems.append("screenshot: the plug-in's box shows the page behind it")

    print("run_case.py: " + ("FAILED: " + "; ".join(problems) if problems else "passed"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
