// The assistant's running service, loaded when a view first shows its activity.

export { service } from "./service/service";
