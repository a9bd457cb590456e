// The design fonts for other sections: the families a design may name and the CSS font list that
// draws each. Importing it brings the twelve bundled families' @font-face rules with it
// (./fonts), so it belongs to views that draw designs, not to the page's first style sheet.
export { DESIGN_FONT_FAMILIES, fontStack } from "./fonts";
