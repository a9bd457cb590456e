export declare const LATER_PACKAGES: { name: string; except?: string[]; why: string }[];
export declare function checkFirstScript(src: string, entry?: string): { pkg: string; why: string; chain: string[] }[];
