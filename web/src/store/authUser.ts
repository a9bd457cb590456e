/** The signed-in user. `email` is empty when the account has none; `avatarUrl` only when known. */
export interface AuthUser {
  id: string;
  email: string;
  displayName: string;
  avatarUrl?: string;
}
