// Sign-in: the gateway to the native sign-in commands, the sign-in view, sign-out and the account page.
export { authGateway, getAccessToken, userLabel, type AuthGateway, type AuthProvider, type SignedInUser } from "./authGateway";
export { signOutFlow } from "./signOut";
export { AccountMenu } from "./AccountMenu";
