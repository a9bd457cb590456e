/**
 * The page's storages, or null where there is none. Merely reading `localStorage` or
 * `sessionStorage` throws where the page may not use storage, so every caller goes through here.
 */
export function localStore(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function sessionStore(): Storage | null {
  try {
    return typeof sessionStorage === "undefined" ? null : sessionStorage;
  } catch {
    return null;
  }
}
