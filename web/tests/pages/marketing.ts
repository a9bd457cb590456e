// Exposes the campaign image preparation to the browser tests, which call it through
// page.evaluate.
import { canvasFilterBlurs, drawBlurredFill, prepareCampaignImage } from "../../src/marketing/google/campaignImage";

const marketing = { prepareCampaignImage, canvasFilterBlurs, drawBlurredFill };

declare global {
  interface Window {
    marketing: typeof marketing;
  }
}

window.marketing = marketing;
