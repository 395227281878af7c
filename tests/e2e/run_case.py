#!/usr/bin/python3
"""Runs one end-to-end case and says whether it passed.

  run_case.py NAME --browser-host BIN --plugin-dir DIR --launcher SO --regsvr BIN [--web DIR]
  run_case.py NAME --browser chromium|firefox --build DIR --launcher SO --regsvr BIN [--web DIR]

--web: the built page helper's folder (tools/web/build.sh; default BUILD/web/package,
or build/linux/web/package).

QtWebKit (cases.txt): the case's page runs in browser_host under a private
virtual X server with the plug-in folder. Chromium and Firefox
(browser-cases.txt): the page runs headless with the build's extension and
native host (tools/page_runner). Either way the reference launcher is
registered in a private registry folder; the page's verdict, then the
launcher's whole log (and a screenshot pixel check, or the host processes left
at the verdict, when the case has one) decide. Exit status 0 when all agree.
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


def read_case(name, table_name):
    with open(os.path.join(HERE, table_name), encoding="utf-8") as table:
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
            # Column 5: the pixel check (QtWebKit) or the host processes left at the verdict (browsers).
            return {"page": fields[1], "url": fields[2], "log": fields[3], "pixels": fields[4], "env": env}
    sys.exit(f"run_case.py: no case {name} in {table_name}")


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
    parser.add_argument("--browser", choices=("qtwebkit", "chromium", "firefox"), default="qtwebkit")
    for option in ("--browser-host", "--plugin-dir", "--build", "--web"):
        parser.add_argument(option)
    for option in ("--launcher", "--regsvr"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    webkit = args.browser == "qtwebkit"
    if webkit and not (args.browser_host and args.plugin_dir) or not webkit and not args.build:
        parser.error("QtWebKit needs --browser-host and --plugin-dir, the other browsers --build")
    case = read_case(args.case, "cases.txt" if webkit else "browser-cases.txt")
    runner_only = ("REGISTER", "PLUGIN", "HOST", "EXTENSION")
    if webkit:
        route = "none" if case["env"].get("PLUGIN", "1") == "0" else "plugin"
    else:
        route = "none" if case["env"].get("EXTENSION", "1") == "0" else "extension"

    with tempfile.TemporaryDirectory(prefix="zuradidi-e2e-") as work:
        site = os.path.join(work, "site")
        shutil.copytree(os.path.join(HERE, "pages"), site)
        web = args.web or os.path.join(args.build or os.path.join(HERE, "..", "..", "build", "linux"), "web", "package")
        for helper in ("tovask-launcher.js", "tovask-launcher.mjs"):
            shutil.copy(os.path.join(web, helper), site)
        page_env = {k: v for k, v in case["env"].items() if k not in runner_only}
        with open(os.path.join(site, "launcher-env.js"), "w", encoding="utf-8") as f:
            f.write("var LAUNCHER_ENV = %s;\n" % json.dumps(page_env, ensure_ascii=False))
            f.write("var PAGE_ROUTE = %s;\n" % json.dumps(route))

        # Nothing from the caller's environment may steer the launcher.
        env = {k: v for k, v in os.environ.items() if not k.startswith("TOVASK_LAUNCHER_")}
        env["COMSTANDIN_REGISTRY"] = os.path.join(work, "registry")
        if webkit:
            env["BROWSER_HOST"] = args.browser_host
        os.mkdir(env["COMSTANDIN_REGISTRY"], 0o700)
        if case["env"].get("REGISTER", "1") != "0":
            subprocess.run([args.regsvr, "/s", args.launcher], env=env, check=True)
        log = os.path.join(work, "launcher.log")
        env["TOVASK_LAUNCHER_LOG"] = log
        env.update(page_env)

        command = [RUN_PAGE, os.path.join(site, case["page"]), case["url"], "--timeout", "30"]
        screenshot = os.path.join(work, "page.png")
        if webkit:
            plugin_dir = args.plugin_dir
            if case["env"].get("PLUGIN", "1") == "0":
                plugin_dir = os.path.join(work, "no-plugins")
                os.mkdir(plugin_dir)
            command += ["--plugin-dir", plugin_dir]
            if case["pixels"] != "-":
                command += ["--screenshot", screenshot]
        else:
            command += ["--browser", args.browser, "--build", args.build]
            if case["env"].get("HOST") == "none":
                command += ["--host", "none"]
            elif case["env"].get("HOST"):
                # A test host of the build's bin/ folder instead of the product's.
                command += ["--host", os.path.join(args.build, "bin", case["env"]["HOST"])]
            if case["env"].get("EXTENSION") == "0":
                command += ["--no-extension"]
            if case["pixels"] != "-":
                command += ["--hosts-at-verdict", case["pixels"]]
        status = subprocess.run(command, env=env).returncode

        problems = []
        if status != 0:
            problems.append(f"run-page.sh exit status {status}")
        seen = open(log, encoding="utf-8").read() if os.path.exists(log) else ""
        log_name = case["log"]
        # Two host processes write one log: their lines interleave as they run.
        in_any_order = log_name.startswith("sorted:")
        log_name = log_name[len("sorted:"):] if in_any_order else log_name
        wanted = "" if log_name == "-" else open(os.path.join(HERE, "logs", log_name), encoding="utf-8").read()
        if in_any_order:
            seen, wanted = ("".join(sorted(text.splitlines(True))) for text in (seen, wanted))
        if seen != wanted:
            problems.append("launcher log differs")
            sys.stdout.writelines(difflib.unified_diff(wanted.splitlines(True), seen.splitlines(True),
                                                       "expected launcher log", "launcher log"))
        if webkit and case["pixels"] != "-" and status == 0 and not check_pixels(case["pixels"], screenshot):
            problems.append("screenshot: the plug-in's box shows the page behind it")

    print("run_case.py: " + ("FAILED: " + "; ".join(problems) if problems else "passed"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
