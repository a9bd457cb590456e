export declare function checkLayers(src: string): string[];
