// The texts agents read for each tool, in registration order.

export const VIDEO_GUIDE =
  "A video is a list of scenes played in order with a transition (cut, fade or slide) into each. A scene is kind image or video (assetId from list_media; localizedAssetIds swaps the media per language) or card (a title card, no media). duration in seconds; trimStart skips into a recording; motion zoom or pan moves a still; volume plays the recording's sound. text and subtitle are maps of language to text. Without style, the text sits over full-bleed media inside Apple's safe area. With style: layout full, device (media inside a device frame, frame id from get_video), split (text beside media) or card; background, optional backgroundEnd gradient and color as #rrggbb; fontSize 2 to 12 (percent of the short side); textPosition top, center or bottom; textAnimation none, fade or rise; fit contain or cover; x and y nudge the media (-1 to 1); scale 0.5 to 2. logoAssetId adds a logo in the corner. music plays an audio asset with volume, fadeIn and fadeOut. posterTime is the still the store shows before playing. Check the result with preview_video.";

export const ANIMATION_GUIDE =
  "Animation: give an artboard motion {duration} (1 to 30 s, null makes it still again); then layers take animation {enter, exit, loop, keyframes, text, orientToPath, revealFrom} and depth, and new layer types particles, shader, effect and video can be added. Keyframes can change place, scale, skew, rotation, opacity, blur, brightness, colour, reveal and shader uniforms, along bezier paths with any easing, including your own (cubic bezier, spring, steps, curves). Read motion_reference once for every field and recipes. Shaders are compiled here and errors come back with line numbers. The App Store header and search videos have designs of their own, targets apple-header-video and apple-search-video, apart from the still art (create_design with from {target: \"apple-header\"} starts one as a copy).";

export const TOOL_DESCRIPTIONS = {
  list_projects:
    "List all projects available to the signed-in user.",
  get_project:
    "Read project brief, languages and store bindings. Returns a revision for editing.",
  open_project:
    "Open an allowed project in Talvoy.",
  update_brief:
    "Replace the project brief. One undo step. Read get_project first.",
  list_listings:
    "Read Apple and Google Play listing drafts with their revisions.",
  update_listing:
    "Patch listing text fields for one language. Supply the current revision, or 0 for a new listing. Adds the language when allowed. One undo step.",
  get_website:
    "Read the Pages website draft, revision, locales, store links and available project images. No publication.",
  update_website:
    "Save a Pages website draft. Read get_website first; use revision 0 for a new site. Settings replace site settings; each supplied locale map replaces that map, omitted fields and locales stay unchanged. Use project asset IDs from get_website. Never publishes.",
  list_designs:
    "List every design this project can have: a screenshot set per store device, plus the Apple header, search and universal creatives, the Google Play feature graphic, splash screens and the Mac installer background. Each row gives its target id, whether it exists, and how many screenshots are used and spare. Nothing in Talvoy has to be open; every design tool takes a target from here.",
  get_design:
    "Read one design by target (default: the project's main device): artboards, layers, revision, the shelf of parked layers and the library assets it may use. Works without opening anything in Talvoy. Apple header, search and universal art also return safeArea {x,y,width,height} in artboard pixels: keep key art and text inside it, Apple may crop the rest. A design that does not exist yet comes back with exists: false; create it with create_design. Big designs: artboardIds returns only those artboards, summary: true returns each artboard's layers as id, name and type only, and assets: false leaves out the library list.",
  create_design:
    "Create the design for a target that has none yet. from: \"template\" (a starter template filled with the project's screenshots, logo and texts; the default), \"blank\", or {target} to adapt another device's design to this size. A store device the project does not ship on is added to the project.",
  sync_design:
    "Bring the design of one device up to date with another's, like Copy from in Talvoy. mode \"changes\" carries over what changed and keeps the target's own layout tweaks; \"replace\" rebuilds the target from the source. One undo step.",
  upload_image:
    "Upload PNG, JPEG or WebP bytes to this project's image library (max 10 MiB, 8192 pixels per side, 32 megapixels). Supply standard base64 without a data URL prefix. Returns assetId for an image layer or deviceFrame.screenshotAssetId. Then read get_design before edit_design. No file paths or URLs; no AI credits. Reuse requestId only for identical input. Uploading does not change the canvas; placing the asset is undoable. With replaceAssetId the new picture replaces that image or screenshot in place: it keeps its id, every design using it shows the new picture, and the library does not grow.",
  edit_design:
    "Apply one undoable batch to a design (target, default: main device): replace, add or remove layers, set artboard backgrounds, names and excluded, and the theme. To change an existing layer, prefer {elementId, patch} with only the fields that change (objects merge, null removes a field): it keeps everything else, including what the person changed in Talvoy meanwhile. A whole element replaces the layer, so send one only to add a layer or rebuild it. Use artboardId \"shelf\" for the shelf of parked layers. Read get_design for complete element shapes. Image, video, shape and deviceFrame layers take optional crop and fade, each {top,right,bottom,left} from 0 to 1: crop is cut from the full picture (transform is the visible box), fade is how far each side fades to transparent. They also take an optional shadow {color,opacity,blur,offsetX,offsetY,blendMode,hidden}; a glow is a shadow with no offset. Image, deviceFrame, video and richText layers take an optional blur that softens the whole layer, a fraction of the artboard's shorter side (0.005 slight, 0.02 strong, max 0.2); keyframe blur adds to it. Image and video layers take flipX and flipY (true mirrors them). Set excluded on an artboard to keep it as a spare that is not published or exported; the store limit counts only artboards in use. Existing project assets only; 3D layers are read-only. Every layer has {id, name, transform {x, y, width, height, rotation, opacity}, locked, hidden}. A shape layer {type \"shape\", shape rectangle|ellipse|blob|burst|line|arrow|grid, fill {kind \"solid\", color} or a gradient, cornerRadius, blur?, backdropBlur?} makes tags and chips: a rectangle with cornerRadius half its height is a pill, put a richText over it. A text run's backgroundColor marks its words like a highlighter. To put a layer on a rotated one (a cell on a tilted board), add placeIn {elementId}: the element's transform x, y and rotation are then read inside that layer's box (from its top-left corner, before its rotation), and the layer gets animation.follow, so it moves, turns, scales and fades with it." + " " + ANIMATION_GUIDE,
  add_screenshot:
    "Add a blank screenshot, or duplicate one, to a design (target). Past the store's limit it is added as a spare. One undo step.",
  remove_screenshot:
    "Remove screenshots from a design (target). A design keeps at least one. One undo step.",
  reorder_screenshots:
    "Set the complete ordered list of screenshot IDs of a design (target). One undo step.",
  preview_screenshot:
    "Render one artboard of a design (target) in a language (default: the design's own) as an image for inspection. size is the longest side (default 1200). region {x, y, width, height} in artboard pixels zooms into one area (up to full resolution) to check small details.",
  motion_reference:
    "The full guide to animating designs: every animation field, easings, camera, text by letters, particle emitters and shader layers, with recipes (snowfall, falling leaves, fireflies, embers, rain, aurora, fog, light rays, a pet blinking, letters rising, a camera push in). Read it before animating.",
  preview_motion:
    "Render stills of an animated artboard at the given times, or count stills from from to to (default: 6 over its length), as one contact sheet labelled with the times. Up to 24 stills; size is the longest side of each. region {x, y, width, height} in artboard pixels zooms into one area (up to full resolution) to check small details. For a still artboard use preview_screenshot.",
  check_motion:
    "Check an animated artboard over its whole length: layers that leave the artboard or Apple's safe area while visible (a layer that already bleeds off where it sits counts as intended), texts that overlap, shaders that fail, and an estimate of how long a 4K export takes. Use it after edit_design.",
  export_screenshots:
    "Export a design (target) through Talvoy's renderer, for the given languages (default: the design's own), straight into Downloads/Talvoy/<project>/<target> without asking the user. Spares are left out unless listed in artboardIds. Returns the folder.",
  save_store_graphic:
    "Render the Google Play feature graphic or an Apple creative (target play-feature-graphic, apple-header, apple-search or apple-universal) for each language and save it as the image publish sends to the store.",
  list_videos:
    "List the project's videos: App Store header, search results and app preview videos, Google Play promo videos and ad videos. Nothing in Talvoy has to be open.",
  get_video:
    "Read one video: its scenes, music, revision, the rules for its placement and the device frames scenes can use." + " " + VIDEO_GUIDE,
  list_media:
    "List library media a video can use: images, screenshots, renders, screen recordings (video) and music (audio), with assetId, size and duration. Filter by kind or file name; pass cursor for the next page.",
  save_media:
    "Save library files (images, screenshots, renders, recordings, music) at full size, as stored, into Downloads/Talvoy/<project>/Media without asking the user. Returns the folder and file names.",
  delete_media:
    "Delete library files (images, screenshots, renders, recordings, music) that nothing uses, to free room in the library. Files a design, video or the website uses are refused; to swap an image a design uses, call upload_image with replaceAssetId instead. Cannot be undone.",
  create_video:
    "Create a video. store apple takes purpose header (3840x1646, 5 to 30 s), search (3840x2560, 5 to 30 s) or preview (app preview, 15 to 30 s, must show the app in use: full layout only, no cards or logos). play is a Google Play promo video, ads a vertical ad video (up to 60 s). Give scenes, or fromDesign to start from a design's screenshots (target from list_designs), or both." + " " + VIDEO_GUIDE,
  edit_video:
    "Change a video. Supplied fields replace the current ones (scenes replaces the whole scene list, so read get_video first and send every scene you keep); omitted fields stay. Changing purpose resizes the video. One undo step." + " " + VIDEO_GUIDE,
  add_design_scenes:
    "Render a design's screenshots (target from list_designs; spares left out unless listed) in every project language and add them to a video as image scenes, at the end or at index. One undo step.",
  delete_video:
    "Delete a video. Files already exported stay. Undo brings it back.",
  preview_video:
    "Render stills of a video in a language (default: the project's main one) as one contact sheet, labelled with their times. Default: the middle of every scene. Transitions are not shown.",
  export_video:
    "Render a video to MP4 for the given languages (default: the project's main one) straight into Downloads/Talvoy/<project>/Videos without asking the user. saveToLibrary also adds each file to the project library, where Apple and Google Play publishing pick it up. Runs in the background: returns exportId at once; follow it with export_status. Several exports queue and run one after another.",
  export_status:
    "Follow an export_video run: status queued, running (with progress 0 to 1), done (with the saved files) or failed (with the error).",
  import_media:
    "Bring a video (MP4, MOV, M4V), music (MP3, M4A, WAV, AAC) or image (PNG, JPEG, WebP) file from this computer into the project library by its full path, for example a screen recording to use as a video scene. Files in hidden or Library folders and outside the home folder are refused. Up to 500 MB. Returns assetId. A big file may answer status running: call again with the same requestId to get the assetId.",
  undo:
    "Undo the last MCP text edit, the last MCP design change of a target, or the last MCP change of a video (videoId). Refuses to overwrite newer changes.",
  redo:
    "Redo an undone MCP text edit, design change or video change.",
  get_store_status:
    "Read current store version, builds and review or rollout state.",
  list_builds:
    "Find approved .ipa or .aab files in the project's chosen local folder. Returns build handles, not arbitrary file access.",
  prepare_publish:
    "Prepare exact listing changes. Poll operation_status until ready, then call execute_operation to publish through MCP.",
  prepare_upload:
    "Prepare upload of a build handle returned by list_builds. Call execute_operation to start the upload.",
  prepare_release:
    "Prepare a store release action. Read get_store_status first, then call execute_operation. Never assume submission means the version is live.",
  execute_operation:
    "Execute a ready store operation through MCP. Publishing, review submissions, releases and rollouts wait until the user allows them in Talvoy. Refuses stale plans; identical requests never execute twice.",
  operation_status:
    "Read the result of a prepared operation. A completed upload is not a released app.",
} as const;

export type ToolName = keyof typeof TOOL_DESCRIPTIONS;
