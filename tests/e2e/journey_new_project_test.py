"""A user's journey through the real window from an empty start: the new-project wizard, a small
Flutter app's folder linked through the GTK folder chooser (typed into it with real key presses),
the project created, and the app icon the folder holds found and shown.

    journey_new_project_test.py <talvoy> <talvoy-fakes> <build folder's test-results>
"""
import json
import os
import sys

from checks import check, summary
from journeys import Journey, dialog_text, type_path_in_chooser, wait_dialog_text
from project_views_test import png
from stores_window_test import click
from webdriver import wait_until

ICON_COLOUR = (14, 165, 233, 255)


def flutter_app(home):
    """A small Flutter app: pubspec, main.dart and the launcher icons of both platforms."""
    app = os.path.join(home, "code", "tide_app")
    files = {
        "pubspec.yaml": "name: tide_app\ndescription: Tide times for the coast.\nversion: 1.0.0+1\n"
                        "environment:\n  sdk: '>=3.0.0 <4.0.0'\ndependencies:\n  flutter:\n    sdk: flutter\n",
        "lib/main.dart": "import 'package:flutter/material.dart';\n\nvoid main() => runApp(const MaterialApp(home: Text('Tide')));\n",
    }
    for name, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(app, name)), exist_ok=True)
        with open(os.path.join(app, name), "w") as f:
            f.write(text)
    icon_set = os.path.join(app, "ios", "Runner", "Assets.xcassets", "AppIcon.appiconset")
    os.makedirs(icon_set)
    png(os.path.join(icon_set, "Icon-App-1024x1024@1x.png"), 1024, 1024, ICON_COLOUR)
    with open(os.path.join(icon_set, "Contents.json"), "w") as f:
        json.dump({"images": [{"size": "1024x1024", "idiom": "ios-marketing", "filename": "Icon-App-1024x1024@1x.png",
                               "scale": "1x"}], "info": {"version": 1, "author": "xcode"}}, f)
    mipmap = os.path.join(app, "android", "app", "src", "main", "res", "mipmap-xxxhdpi")
    os.makedirs(mipmap)
    png(os.path.join(mipmap, "ic_launcher.png"), 192, 192, ICON_COLOUR)
    return app


def next_step(session):
    """Presses the wizard's forward button (Create project on the last step, Skip or Continue on
    the others) once it is enabled; answers its label."""
    return session.wait_for("""
        const forward = [...document.querySelectorAll("[role=dialog] button")].find(
            b => ["Create project", "Skip", "Continue"].includes(b.textContent.trim()));
        if (!forward || forward.disabled) return null;
        const label = forward.textContent.trim();  // the next step may reuse the button with its own label
        forward.click();
        return label;""")


def wizard(journey, app):
    session = journey.session
    check("new project: the empty start offers a new project", click(session, "New project"))
    check("new project: the wizard opens", wait_dialog_text(session, "New project"))
    check("new project: the name field is shown", session.wait_for(
        "return document.querySelector('input[placeholder=\"App name\"]') !== null || null;"))
    session.type(session.find('input[placeholder="App name"]'), "Tide")
    journey.screenshot("wizard-named")
    check("new project: Continue goes on to the folder", click(session, "Continue", "[role=dialog] button"))
    check("new project: Choose folder opens the GTK chooser", click(session, "Choose folder", "[role=dialog] button"))
    type_path_in_chooser(journey.x, "Choose a folder", app)
    linked = session.wait_for("""
        const path = document.querySelector("[role=dialog] .pj-path");
        return path ? path.textContent : null;""", 30)
    check("new project: the chosen Flutter folder is linked", linked == "tide_app", [linked, dialog_text(session)])
    journey.screenshot("folder-linked")
    for _ in range(6):  # the steps after the folder, to the last one's Create project
        if next_step(session) == "Create project":
            break
    check("new project: the wizard closes with the project made",
          wait_until(lambda: not session.run("return Boolean(document.querySelector('[role=dialog]'));"), 60),
          dialog_text(session))


def journey_new_project(binary, fakes_program, results):
    journey = Journey("new-project", binary, fakes_program, results, {})
    try:
        app = flutter_app(journey.home)
        session = journey.start({"projects": []})
        journey.screenshot("empty-start")
        wizard(journey, app)
        check("new project: the project opens", session.wait_for(
            "return document.querySelector('.fr-project .fr-project-name')?.textContent === 'Tide' || null;"))
        icon = session.wait_for("""
            const images = [...document.querySelectorAll("img")].filter(i => i.src.startsWith("data:image/") && i.complete
                && i.naturalWidth > 0 && i.offsetParent !== null);
            for (const image of images) {
                const canvas = document.createElement("canvas");
                canvas.width = canvas.height = 1;
                const context = canvas.getContext("2d");
                context.drawImage(image, 0, 0, 1, 1);
                const [r, g, b] = context.getImageData(0, 0, 1, 1).data;
                if (Math.abs(r - 14) < 4 && Math.abs(g - 165) < 4 && Math.abs(b - 233) < 4) return image.naturalWidth;
            }
            return null;""", 60)
        journey.screenshot("icon-shown")
        check("new project: the Flutter app's icon is found in the folder and shown", bool(icon), icon)
    finally:
        journey.close()


def main():
    binary, fakes_program, results = sys.argv[1:4]
    journey_new_project(binary, fakes_program, results)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
