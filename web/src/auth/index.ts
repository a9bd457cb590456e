// Sign-in: the gateway to the native sign-in commands and the sign-out flow. The sign-in view and
// the account page are loaded lazily from their own modules.
export { authGateway, getAccessToken, type AuthGateway, type AuthProvider, type SignedInUser } from "./authGateway";
export { signOutFlow } from "./signOut";
