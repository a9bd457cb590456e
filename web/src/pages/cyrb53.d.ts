// The npm cyrb53 package ships no types; the tests cross-check our hash with it.
declare module "cyrb53" {
  export default function cyrb53(text: string, seed?: number): number;
}
