export type * from "./shared";
export type * from "./project";
export type * from "./stores";
export type * from "./release";
export type * from "./ads";
