/**
 * Sends one image that an AI function of the backend is to read, to an address from
 * "ai/uploads:createAiUploadUrl" (one address per image). Resolves to the storage identifier.
 */
export async function uploadAiImage(uploadUrl: string, image: Blob, send: typeof fetch = (...a) => fetch(...a)): Promise<string> {
  const response = await send(uploadUrl, {
    method: "POST",
    headers: { "content-type": image.type || "image/png" },
    body: image,
  });
  if (!response.ok) throw new Error("Could not upload the image for AI");
  let answer: unknown;
  try {
    answer = await response.json();
  } catch {
    answer = null;
  }
  const id = typeof answer === "object" && answer !== null ? (answer as { storageId?: unknown }).storageId : undefined;
  if (typeof id !== "string") throw new Error("The image upload returned no id");
  return id;
}
