// What other sections use of the settings: the dialog that saves a store key.

export { StoreKeyDialog } from "./storeKeyForms";
